/*
 * Applies one damage event of a chosen model to a copy of a walked file. Damage draws a byte p
 * inside the layout's span [begin, end) and a unit index, then passes the models that move bytes
 * to Move and the others to Overwrite, which reports the range it changed. Damage then counts the
 * event only where a byte inside the layout differs from the original, and names the unit it
 * reached with UnitName and UnitAt. Every draw comes from the caller's generator, so the same seed
 * gives the same events.
 */
#include "Damage.h"

#include <algorithm>

namespace CorpusCheck {

// Indexed by Model, so the order must follow the enum in Damage.h.
const char* const MODEL_NAMES[MODELS] = {
    "one bit", "two bits", "4 bytes overwritten", "zeroed span (2-4096)", "random span (2-4096)",
    "0xFF span (2-4096)", "zeroed 512-byte sector", "512-byte sector repeated", "512-byte sector lost",
    "first 16 bytes zeroed", "2 signature/capture bytes zeroed", "first 4 bytes of a unit zeroed",
    "unit repeated", "unit removed", "unit swapped with the next"};

namespace {

// Linear scan for the first unit whose end lies past at, stopping at the last unit; for units
// ending at 33, 50 and 62, offset 40 gives 1 and offset 70 gives 2.
size_t UnitAt(const Layout& l, size_t at)
{
    size_t i = 0;
    while (i + 1 < l.units.size() && l.units[i].end <= at)
        ++i;
    return i;
}

// A unit as the report names it: its number of all, its type or its stream's flags.
std::string UnitName(Kind kind, const Bytes& d, const Layout& l, size_t i)
{
    const Unit& u = l.units[i];
    // PNG names take the four type bytes behind the length field; Ogg names read the byte at
    // start+5 as flags and the little-endian word at start+18 as the sequence, with the serial
    // taken from the unit's tag.
    std::string name = "unit " + std::to_string(i) + " of " + std::to_string(l.units.size()) + " ";
    if (kind == PNG)
        return name + std::string(reinterpret_cast<const char*>(&d[u.start + 4]), 4);
    return name + "flags " + std::to_string(d[u.start + 5]) + " serial " + std::to_string(u.tag) + " sequence " +
           std::to_string(LE32(&d[u.start + 18]));
}

} // namespace

void Overwrite(int model, Kind kind, const Layout& l, size_t p, const Unit& u, Bytes& b, size_t& from, size_t& to,
               std::mt19937& rng)
{
    // The single byte p is the range reported when a model changes nothing here.
    from = p;
    to = p + 1;
    // fill clips at b.size(), so a span running past the file's end stops there, and from/to
    // report the clipped range.
    auto fill = [&](size_t at, size_t n, int value) {
        from = at;
        to = std::min(b.size(), at + n);
        for (size_t i = from; i < to; ++i)
            b[i] = static_cast<u8>(value < 0 ? rng() : value);
    };
    // The span is 2 to 4096 bytes, and its start is p moved back by a draw below span, clamped at
    // 0; for p=100 and span=300, a draw of 250 starts at 0 and a draw of 50 starts at 50.
    const size_t span = 2 + rng() % 4095;
    const size_t spanStart = p - std::min(p, rng() % span);
    switch (model) {
    case BIT: b[p] ^= static_cast<u8>(1u << rng() % 8); break;
    case TWO_BITS: {
        // q can equal p; if the same bit is also drawn, the two flips cancel and Damage counts no
        // event.
        const size_t q = l.begin + rng() % (l.end - l.begin);
        b[p] ^= static_cast<u8>(1u << rng() % 8);
        b[q] ^= static_cast<u8>(1u << rng() % 8);
        from = std::min(p, q);
        to = std::max(p, q) + 1;
        break;
    }
    case OVERWRITTEN: fill(p, 4, -1); break;
    case ZERO_SPAN: fill(spanStart, span, 0); break;
    case RANDOM_SPAN: fill(spanStart, span, -1); break;
    case FF_SPAN: fill(spanStart, span, 0xff); break;
    // Sectors are aligned to 512-byte boundaries of the whole file, not of the layout.
    case ZERO_SECTOR: fill(p / 512 * 512, 512, 0); break;
    case FIRST_ZEROED: fill(l.begin, 16, 0); break;
    case SIGNATURE_ZEROED: {
        // PNG zeroes two of the eight signature bytes at the file's start; Ogg zeroes two of the
        // first four bytes of unit u. j always differs from i: with n=8, i=6 and a draw of 3,
        // j=(6+1+3)%8=2.
        const size_t at = kind == PNG ? 0 : u.start, n = kind == PNG ? 8 : 4;
        const size_t i = rng() % n, j = (i + 1 + rng() % (n - 1)) % n;
        b[at + i] = b[at + j] = 0;
        from = at;
        to = at + n;
        break;
    }
    case UNIT_START_ZEROED: fill(u.start, 4, 0); break;
    default: break;
    }
}

// Offsets are taken from the original d while e.bytes is edited, which holds because each branch
// makes one insert or erase at most.
void Move(int model, const Bytes& d, const Layout& l, size_t p, size_t ui, Event& e)
{
    Bytes& b = e.bytes;
    const Unit& u = l.units[ui];
    const size_t s = p / 512 * 512, t = std::min(d.size(), s + 512);
    e.at = model == SECTOR_REPEATED || model == SECTOR_LOST ? s : u.start;
    if (model == SECTOR_REPEATED) {
        // The sector is inserted right after itself; it counts only when the insertion point lies
        // strictly inside the layout.
        b.insert(b.begin() + t, d.begin() + s, d.begin() + t);
        e.counted = t > l.begin && t < l.end;
    } else if (model == SECTOR_LOST) {
        b.erase(b.begin() + s, b.begin() + t);
        e.counted = s < l.end && t > l.begin;
    } else if (model == UNIT_REPEATED) {
        b.insert(b.begin() + u.end, d.begin() + u.start, d.begin() + u.end);
        // A copy put after the last unit lies past l.end, so that case is not counted.
        e.counted = u.end < l.end;
    } else if (model == UNIT_REMOVED) {
        b.erase(b.begin() + u.start, b.begin() + u.end);
        e.counted = true;
    } else if (model == UNIT_SWAPPED && ui + 1 < l.units.size()) {
        const Unit& v = l.units[ui + 1];
        // v's bytes go to u.start and u's follow them; the combined length is unchanged. Two
        // identical units leave the bytes unchanged, so the event is not counted.
        std::copy(d.begin() + v.start, d.begin() + v.end, b.begin() + u.start);
        std::copy(d.begin() + u.start, d.begin() + u.end, b.begin() + u.start + (v.end - v.start));
        e.counted = b != d;
    }
}

Event Damage(int model, Kind kind, const Bytes& d, const Layout& l, std::mt19937& rng)
{
    Event e;
    e.bytes = d;
    // The modulo by l.end - l.begin needs a layout of at least one byte.
    const size_t p = l.begin + rng() % (l.end - l.begin);
    // For UNIT_SWAPPED the index is drawn below the last unit, so a next unit exists whenever
    // there are two or more.
    const size_t ui = rng() % (model == UNIT_SWAPPED && l.units.size() > 1 ? l.units.size() - 1 : l.units.size());
    if (model == SECTOR_REPEATED || model == SECTOR_LOST || model >= UNIT_REPEATED) {
        Move(model, d, l, p, ui, e);
        e.what = UnitName(kind, d, l, model >= UNIT_REPEATED ? ui : UnitAt(l, e.at));
        return e;
    }
    size_t from, to;
    Overwrite(model, kind, l, p, l.units[ui], e.bytes, from, to, rng);
    e.at = from;
    e.what = UnitName(kind, d, l, model >= SIGNATURE_ZEROED ? ui : UnitAt(l, from));
    // Only changes inside [begin, end) count, so a span that reaches only bytes outside the layout
    // gives no event.
    for (size_t i = std::max(from, l.begin); i < std::min(to, l.end) && !e.counted; ++i)
        e.counted = e.bytes[i] != d[i];
    return e;
}

} // namespace CorpusCheck

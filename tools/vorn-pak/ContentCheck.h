// The check `vorn-pak extract` makes of each file it reads out of an archive that carries no
// checksums of its own: by the formats that do carry them.
#pragma once

#include <cstddef>
#include <string>

#include "system/Types.h"

namespace VornPak {

// Whether the size bytes at data, a file named name, pass the checks of every format that
// carries checksums of its own and that the file is taken for: by its name's ending (any a format
// goes by, in any case) or by its first bytes (a signature one byte off among them). A file taken
// for none passes. A file fails only where its format proves it damaged; what programs write
// passes, whatever the order of its chunks or pages. On failure, why says what is wrong. Linear
// in size, on any data.
bool CheckContent(const std::string& name, const Vorn::u8* data, size_t size, std::string& why);

// The checks of one format, for a file taken for it.
//
// PNG, MNG and JNG: each chunk from the signature on must lie inside the data, with a length below
// 2^31, a type of four letters and a CRC that matches, up to the end chunk (IEND, or MNG's MEND),
// which must come: the format ends every file with it, so chunks that stop without it are a cut.
// A PNG's image data must inflate (zlib's own checks, the Adler-32 among them) and end before the
// end chunk; it is inflated no further than the size the header asks for. A signature that is
// damaged (at most two bytes off, wiped, or ahead of an intact header chunk) fails; data behind
// no signature of the kind passes. Order, copies and what follows the end chunk are not judged.
bool CheckPngFamily(const Vorn::u8* data, size_t size, std::string& why);

// Ogg: behind any ID3v2 tags, each page must lie inside the data with a CRC that matches; where a
// page ends, the next one starts, or bytes that are no page follow up to the end (a tag,
// padding). A damaged page start there, or pages that start again after such bytes, fail. Stream
// placement and sequence numbers are not judged; a cut between pages passes.
bool CheckOgg(const Vorn::u8* data, size_t size, std::string& why);

} // namespace VornPak

// What vorn-corpus-check makes of a damaged PNG or Ogg file that the content check passed, judged
// apart from the checks (with libpng and zlib, and walks of its own): whether the format proves the
// damage, and for PNG, the picture it decodes to.
#pragma once

#include "CorpusCheck.h"

namespace CorpusCheck {

// Whether PNG proves the data damaged: a start that is the signature damaged (at most two bytes
// off, wiped, or followed by an intact header chunk, or the end chunk before any whole PNG start
// the data holds); behind the signature, a chunk cut, failing its CRC or of a type that is not four
// letters before the end chunk, no end chunk, or image data that does not inflate (zlib refuses
// it, or it has not ended at the end chunk) as far as the size the header gives.
bool PngProvesDamage(const Bytes& d);

// The picture as libpng decodes it: every sample as RGBA (the palette and low bit depths expanded,
// transparency as alpha, 16-bit samples kept), with its size in front. Empty when libpng refuses
// it (every CRC error taken as fatal) or it is too large to hold here.
Bytes PngPicture(const Bytes& d);

// Whether Ogg proves the data damaged: behind any ID3v2 tags, pages follow one another, and where
// they stop no page is cut or failing its CRC, no page start is damaged (at most two of "OggS" and
// its version off, zeroed or set to 0xFF bytes at the very start, or a CRC that matches with them
// put right), and no intact page comes later.
bool OggProvesDamage(const Bytes& d);

} // namespace CorpusCheck

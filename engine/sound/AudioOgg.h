// An Ogg Vorbis stream decoded while it plays, by the integer Vorbis decoder, from an engine file
// (streaming from an archive, or a memory copy of the whole file).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/SmartPtr.h"
#include "sound/AudioSource.h"
#include "vfs/File.h"

struct OggVorbis_File;

namespace Vorn {

class AudioOgg : public AudioSource {
public:
    // A source decoding file, which it keeps. Null when file is null, is not Ogg Vorbis, holds a
    // stream of other than one or two channels, or one whose first audio does not decode (a
    // damaged setup header, on which the decoder's seeking would fault). Count 0.
    static AudioOgg* Open(const SmartPtr<File>& file);
    ~AudioOgg() override;

    // Decodes until bytes are delivered or the stream ends. A hole in the data (lost pages) is
    // skipped a bounded number of times in a row; any other decoder error ends the read with what
    // was decoded, as does a chained stream whose next link changes the channel count or rate.
    // Holes, decoder errors and a file the decoder cannot open are told to the file as damage
    // (SeekableStream::ReportDamage), which an archive says once.
    u32 Read(void* buffer, u32 bytes) override;
    void Rewind() override;
    // 0 when the stream cannot tell its length (not seekable).
    u32 GetSize() override;
    void Seek(u32 position) override;
    u32 Tell() override;

    // The file as the decoder reads it: through a read-ahead buffer, unless it is a memory copy.
    struct Input;

private:
    AudioOgg();
    // Decodes one frame into m_partial and hands out its first bytes; for requests that end
    // inside a frame, which the decoder cannot fill.
    u32 ReadPartialFrame(u8* out, u32 bytes);
    u32 LeadBytes() const { return static_cast<u32>(m_lead.size()) - m_leadOffset; }
    // One decoder read into out; 0 at the end, negative for an error.
    long Decode(u8* out, u32 bytes);
    void ResetReadState();

    std::unique_ptr<Input> m_input;
    OggVorbis_File* m_decoder;
    bool m_formatChanged;  // the stream went on in another format: nothing more to hand out
    std::vector<u8> m_lead; // audio decoded while opening, handed out first
    u32 m_leadOffset;
    u8 m_partial[4];
    u32 m_partialBytes;    // bytes of the last decoded frame not yet handed out
    u32 m_partialOffset;
};

} // namespace Vorn

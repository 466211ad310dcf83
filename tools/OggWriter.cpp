/*
 * Pushes samples through libvorbis in small chunks and collects the resulting Ogg pages in one
 * byte vector. Samples become blocks, blocks become packets, and packets gather in the stream
 * until a page is full. The three header packets must go in and be flushed before any audio. At
 * the end the encoder is told that no more input follows, and the last partial page is forced out.
 */
#include "OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <stdexcept>

namespace {

void appendPage(std::vector<unsigned char>& out, const ogg_page& page) {
    // The page points into memory owned by the stream, so its bytes are copied before the next
    // libogg call can reuse it.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Moves every finished block through the encoder into pages.
void drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream,
           std::vector<unsigned char>& out) {
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
            ogg_stream_packetin(&stream, &packet);
            // Yields only pages that are full enough; leftover packets wait in the stream for
            // later calls or the final flush.
            while (ogg_stream_pageout(&stream, &page) != 0) {
                appendPage(out, page);
            }
        }
    }
}

} // namespace

std::vector<unsigned char> encodeOgg(const std::vector<float>& samples, int rate, int serial) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, rate, 0.5f) != 0) {
        // Only info has been set up at this point, so it is all there is to release.
        vorbis_info_clear(&info);
        throw std::runtime_error("the Vorbis encoder refuses the format");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    std::vector<unsigned char> out;
    ogg_packet header;
    ogg_packet commentHeader;
    ogg_packet codeHeader;
    // Identification, comment and setup header, which decoders expect in this order.
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // The audio starts on a fresh page, as the Ogg Vorbis mapping asks.
    while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage(out, page);
    }

    constexpr std::size_t chunk = 1024;
    for (std::size_t done = 0; done < samples.size(); done += chunk) {
        // The last chunk may be shorter: 2500 samples go in as 1024, 1024 and 452.
        const std::size_t count = std::min(chunk, samples.size() - done);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (std::size_t i = 0; i < count; ++i) {
            buffer[0][i] = samples[done + i];
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        drain(dsp, block, stream, out);
    }
    // A count of zero marks the end of input. The encoder then releases the blocks it held back,
    // and drain has to run once more to collect them. Empty input comes straight here.
    vorbis_analysis_wrote(&dsp, 0);
    drain(dsp, block, stream, out);
    while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage(out, page);
    }

    // Released in reverse order of setup: the block and the encoder state refer to info, so it
    // goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

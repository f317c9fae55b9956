// Encoding follows libvorbisenc's usual order: VBR set-up, the three header packets on
// their own pages, then the samples in blocks with the end-of-stream flag at the last.
#include "tools/tone/ToneEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tone {
namespace {

// Copies the page at once, because its pointers lead into the stream's own buffers, which later
// libogg calls reuse.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeTone(const ToneShape& shape) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  // Fails for a channel count, rate or quality the encoder has no mode for. Only `info` exists at
  // this point, so it alone is cleared, and the empty result tells the caller.
  if (vorbis_encode_init_vbr(&info, shape.channels, shape.sampleRate, shape.quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  // Flushing forces the headers out even though the page is not full, so audio starts on a fresh
  // page as Ogg Vorbis requires.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  constexpr int kBlock = 1024;
  const double step = 2.0 * M_PI * shape.frequencyHz / shape.sampleRate;
  int64_t written = 0;
  int64_t pageStart = 0;
  bool isDone = false;
  while (!isDone) {
    // For 2500 samples the passes take 1024, 1024, 452 and then 0, the last one ending the stream.
    const int count = static_cast<int>(std::min<int64_t>(kBlock, shape.sampleCount - written));
    if (count > 0) {
      float** channels = vorbis_analysis_buffer(&dsp, count);
      for (int i = 0; i < count; ++i) {
        // The phase comes from the absolute sample index, so the wave runs on unbroken across
        // blocks.
        const float value = static_cast<float>(shape.amplitude * std::sin(step * static_cast<double>(written + i)));
        for (int c = 0; c < shape.channels; ++c) channels[c][i] = value;
      }
      written += count;
    }
    vorbis_analysis_wrote(&dsp, count > 0 ? count : 0);  // 0 marks the end
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        // The granule position counts samples up to the end of this packet. With `pageSamples` at
        // 4096 and `pageStart` at 0, a packet ending at 4160 forces a page out and the next count
        // starts from 4160. Zero or less leaves page sizes to libogg.
        const bool isPageFull = shape.pageSamples > 0 && packet.granulepos - pageStart >= shape.pageSamples;
        if (isPageFull) pageStart = packet.granulepos;
        while (isPageFull ? ogg_stream_flush(&stream, &page) != 0 : ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) isDone = true;
        }
      }
    }
    // Once the end is marked and the encoder drained, whatever sits in an unfilled page is forced
    // out.
    if (count <= 0) {
      while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
      isDone = true;
    }
  }

  // Torn down in reverse order of set-up, since the block refers to the dsp state and that to
  // `info`.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace tone

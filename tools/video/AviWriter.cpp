// Writes the sample AVI files (see AviWriter.h). The muxer writes a real file because
// it goes back to fill in the header's frame counts; the bytes are read back from it.
#include "tools/video/AviWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/video/VideoPicture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace video {

namespace {

// Builds one AVI file in memory by way of a scratch file. WriteAvi sets up muxer, encoder and
// scaler in a Muxer, then turns each RGB picture into the encoder's pixel format and passes it to
// Muxer::Encode, which moves the finished packets into the file. After the last picture the
// encoder is drained and the trailer written. Only once the Muxer is destroyed is the file read
// back and removed.
constexpr size_t kScalerPadding = 64;

// Owns the FFmpeg objects, so an early return from WriteAvi frees whatever exists by then; the
// free functions accept pointers that are still null. The stream belongs to format and goes with
// it.
struct Muxer {
  ~Muxer() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    if (format) {
      // The output must be closed first: avformat_free_context does not close it, and the pointer
      // to it would be lost with the context.
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
  // Sends frame (null: the end) and writes every packet the encoder gives back.
  bool Encode(AVFrame* input) {
    if (avcodec_send_frame(encoder, input) < 0) return false;
    for (;;) {
      const int received = avcodec_receive_packet(encoder, packet);
      // Neither code is a failure: EAGAIN means the encoder wants another frame before it gives a
      // packet, EOF that it is drained after the null frame.
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
      if (received < 0) return false;
      // avformat_write_header may replace the stream's time base, so packet times are converted
      // from the encoder's units of one frame.
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }

  AVFormatContext* format = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* encoder = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
};

std::vector<uint8_t> Fail(std::string& error, const char* what) {
  error = what;
  return {};
}

}  // namespace

std::vector<uint8_t> WriteAvi(const AviShape& shape, const std::string& scratchPath, std::string& error) {
  const bool isRaw = shape.codec == AviCodec::RawBgr24;
  const AVPixelFormat pixelFormat = isRaw ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_YUV420P;
  {
    // The enclosing block ends before the file is read, because the destructor's avio_closep
    // flushes the last buffered bytes to disk.
    Muxer m;
    if (avformat_alloc_output_context2(&m.format, nullptr, "avi", scratchPath.c_str()) < 0) {
      return Fail(error, "no AVI muxer");
    }
    m.format->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* codec = avcodec_find_encoder(
        isRaw ? AV_CODEC_ID_RAWVIDEO : shape.codec == AviCodec::Ffv1 ? AV_CODEC_ID_FFV1 : AV_CODEC_ID_MPEG4);
    if (!codec) return Fail(error, "no encoder");
    m.stream = avformat_new_stream(m.format, nullptr);
    m.encoder = avcodec_alloc_context3(codec);
    if (!m.stream || !m.encoder) return Fail(error, "out of memory");
    m.encoder->width = shape.width;
    m.encoder->height = shape.height;
    m.encoder->pix_fmt = pixelFormat;
    m.encoder->time_base = AVRational{1, shape.framesPerSecond};
    m.encoder->framerate = AVRational{shape.framesPerSecond, 1};
    m.encoder->gop_size = 10;
    m.encoder->max_b_frames = 0;
    m.encoder->thread_count = 1;
    m.encoder->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
    // AV_CODEC_FLAG_QSCALE above makes the encoder use this value; the factor converts quantiser 2
    // to FFmpeg's lambda scale.
    m.encoder->global_quality = FF_QP2LAMBDA * 2;  // fine quantiser: colours stay close
    // Has to be set before avcodec_open2, which then puts the codec headers into extradata for the
    // container instead of into the packets.
    if (m.format->oformat->flags & AVFMT_GLOBALHEADER) m.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m.encoder, codec, nullptr) < 0) return Fail(error, "the encoder refused the settings");
    // Copied after opening, since the encoder fills in its extradata only then.
    if (avcodec_parameters_from_context(m.stream->codecpar, m.encoder) < 0) return Fail(error, "no stream parameters");
    m.stream->time_base = m.encoder->time_base;
    if (avio_open(&m.format->pb, scratchPath.c_str(), AVIO_FLAG_WRITE) < 0) return Fail(error, "cannot write");
    if (avformat_write_header(m.format, nullptr) < 0) return Fail(error, "the header was refused");
    m.packet = av_packet_alloc();
    m.frame = av_frame_alloc();
    if (!m.packet || !m.frame) return Fail(error, "out of memory");
    m.frame->format = pixelFormat;
    m.frame->width = shape.width;
    m.frame->height = shape.height;
    if (av_frame_get_buffer(m.frame, 0) < 0) return Fail(error, "out of memory");
    m.scaler = sws_getContext(shape.width, shape.height, AV_PIX_FMT_RGB24, shape.width, shape.height, pixelFormat,
                              SWS_POINT, nullptr, nullptr, nullptr);
    if (!m.scaler) return Fail(error, "no colour conversion");
    for (int n = 0; n < shape.frameCount; ++n) {
      std::vector<uint8_t> rgb = FramePicture(shape.width, shape.height, n, shape.frameCount);
      rgb.resize(rgb.size() + kScalerPadding);  // the scaler's vector code reads past a row's end
      const uint8_t* const source[1] = {rgb.data()};
      const int sourceStride[1] = {shape.width * 3};
      // The encoder may still hold a reference to the previous picture's buffer; this gives the
      // frame a new one in that case instead of overwriting it.
      if (av_frame_make_writable(m.frame) < 0) return Fail(error, "out of memory");
      sws_scale(m.scaler, source, sourceStride, 0, shape.height, m.frame->data, m.frame->linesize);
      // Counted in the encoder's time base: at 25 frames per second, frame 25 is shown at one
      // second.
      m.frame->pts = n;
      if (!m.Encode(m.frame)) return Fail(error, "a frame was refused");
    }
    // Draining comes first, as packets can't follow the trailer.
    if (!m.Encode(nullptr) || av_write_trailer(m.format) < 0) return Fail(error, "the file could not be ended");
  }
  std::ifstream written(scratchPath, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  written.close();
  std::remove(scratchPath.c_str());
  if (bytes.empty()) return Fail(error, "nothing was written");
  return bytes;
}

}  // namespace video

// AVI video on FFmpeg (see Video.h). The demuxer is fixed to AVI, so nothing is probed,
// and both the format context and the decoder are held to whitelists, so a file cannot
// bring in another demuxer or codec through a nested stream. Decoding runs on the
// caller's thread (one decoder thread): frames come out in a fixed order, and FFmpeg
// starts no threads of its own.
#include "platform/Video.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

// Comma-separated FFmpeg short names, without spaces. The decoder list serves both as FFmpeg's own
// whitelist and as the text IsListedDecoder searches, so a codec added here is accepted in both
// places.
constexpr const char* kDemuxers = "avi";
constexpr const char* kDecoders = "rawvideo,mpeg4,mjpeg,msvideo1,cinepak,msrle";
constexpr int kIoBufferSize = 32 * 1024;
constexpr size_t kScalerPadding = 64;

std::atomic<void (*)(const char*)> logSink{nullptr};

// FFmpeg's levels rise with verbosity, so anything above AV_LOG_ERROR is dropped. The sink is
// loaded once, so the null test and the call use the same pointer even if SetVideoLog runs in
// between. Text past 511 characters is cut, and a message that holds only line ends is not passed
// on.
void LogCallback(void*, int level, const char* format, va_list arguments) {
  void (*const sink)(const char*) = logSink.load();
  if (!sink || level > AV_LOG_ERROR) return;
  char line[512];
  std::vsnprintf(line, sizeof line, format, arguments);
  size_t length = std::strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
  if (length > 0) sink(line);
}

// Commas around both the list and the name make the match whole: "mpeg4" is found as ",mpeg4,",
// while "mpeg" is not.
bool IsListedDecoder(const char* name) {
  const std::string list = std::string(",") + kDecoders + ",";
  return name && list.find(std::string(",") + name + ",") != std::string::npos;
}

int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  const size_t count = static_cast<VideoInput*>(opaque)->Read(buffer, static_cast<size_t>(size));
  // FFmpeg expects AVERROR_EOF at the end of custom input, not a count of 0.
  return count == 0 ? AVERROR_EOF : static_cast<int>(count);
}

int64_t SeekInput(void* opaque, int64_t offset, int whence) {
  auto* input = static_cast<VideoInput*>(opaque);
  // A size query shares this callback with real seeks. It is answered first and must leave the
  // position alone.
  if (whence & AVSEEK_SIZE) return input->Size();
  whence &= ~AVSEEK_FORCE;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  if (!input->Seek(offset, whence)) return -1;
  return input->Tell();
}

}  // namespace

struct VideoReader::State {
  // Runs before the members are destroyed, so input is still alive while FFmpeg shuts down. The
  // format context goes before the IO context it reads through. The buffer is freed through
  // io->buffer because FFmpeg may have replaced the one Open allocated. Null pointers are accepted
  // throughout, so a State that Open abandons halfway is released here too.
  ~State() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  // Decodes the next frame into frame; false at the end of the stream or on an error.
  bool DecodeNext() {
    for (;;) {
      const int received = avcodec_receive_frame(decoder, frame);
      if (received == 0) {
        ++decodedCount;
        return true;
      }
      // EAGAIN means the decoder wants another packet. Once it has been drained no packet can
      // follow, so any result but a frame ends the stream.
      if (received != AVERROR(EAGAIN) || isDrained) return false;
      // A read error is treated like the end of the file: frames still inside the decoder come out
      // before DecodeNext returns false.
      if (av_read_frame(format, packet) < 0) {
        isDrained = true;
        (void)avcodec_send_packet(decoder, nullptr);  // the frames it still holds
        continue;
      }
      const bool isOurs = packet->stream_index == streamIndex;
      const int sent = isOurs ? avcodec_send_packet(decoder, packet) : 0;
      av_packet_unref(packet);
      // A packet with damaged data is skipped and the loop reads on; other decoder errors end the
      // call.
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) return false;
    }
  }

  bool Rewind() {
    if (av_seek_frame(format, streamIndex, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(format, streamIndex, INT64_MIN, 0, 0, AVSEEK_FLAG_BACKWARD) < 0) {
      return false;
    }
    // Drops frames from the old position and takes the decoder out of its drained state; without
    // it no packet would be accepted after the end was reached. decodedCount keeps running across
    // rewinds.
    avcodec_flush_buffers(decoder);
    isDrained = false;
    nextIndex = 0;
    return true;
  }

  std::unique_ptr<VideoInput> input;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int scalerSource = -1;   // pixel format the scaler was made for
  VideoPixels scalerTarget = VideoPixels::Rgba;
  int streamIndex = -1;
  int64_t nextIndex = 0;   // index of the frame DecodeNext gives next
  int64_t decodedCount = 0;
  bool isDrained = false;  // the demuxer is at its end and the decoder was told
  std::vector<uint8_t> rows;  // top-down conversion before the rows are turned
};

void SetVideoLog(void (*sink)(const char* line)) {
  logSink = sink;
  av_log_set_level(AV_LOG_ERROR);
  av_log_set_callback(LogCallback);
}

VideoReader::VideoReader(std::unique_ptr<State> newState) : state(std::move(newState)) {}
VideoReader::~VideoReader() = default;

int64_t VideoReader::DecodedFrameCount() const { return state->decodedCount; }

std::unique_ptr<VideoReader> VideoReader::Open(std::unique_ptr<VideoInput> input, std::string& error) {
  auto state = std::make_unique<State>();
  state->input = std::move(input);
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  // The callbacks get the raw VideoInput pointer. It stays valid when State moves into the reader,
  // since the object itself does not move.
  state->io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, state->input.get(), ReadPacket, nullptr, SeekInput)
                     : nullptr;
  if (!state->io) {
    // Without an IO context nobody owns the buffer yet, so State's destructor would not free it.
    av_free(buffer);
    error = "out of memory";
    return nullptr;
  }
  state->format = avformat_alloc_context();
  if (!state->format) {
    error = "out of memory";
    return nullptr;
  }
  state->format->pb = state->io;
  state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Duplicated with av_strdup because the context frees its whitelists itself.
  state->format->format_whitelist = av_strdup(kDemuxers);
  state->format->codec_whitelist = av_strdup(kDecoders);
  const AVInputFormat* const avi = av_find_input_format("avi");
  if (avformat_open_input(&state->format, nullptr, avi, nullptr) < 0) {
    // On failure FFmpeg has freed the context (not our IO context).
    state->format = nullptr;
    error = "not an AVI file";
    return nullptr;
  }
  const AVCodec* codec = nullptr;
  state->streamIndex = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (state->streamIndex < 0 || !codec) {
    error = "no video stream that can be decoded";
    return nullptr;
  }
  if (!IsListedDecoder(codec->name)) {
    error = std::string("video codec ") + codec->name + " is not read";
    return nullptr;
  }
  const AVStream* const stream = state->format->streams[state->streamIndex];
  state->decoder = avcodec_alloc_context3(codec);
  if (!state->decoder || avcodec_parameters_to_context(state->decoder, stream->codecpar) < 0) {
    error = "the decoder cannot be set up";
    return nullptr;
  }
  state->decoder->thread_count = 1;
  state->decoder->codec_whitelist = av_strdup(kDecoders);
  if (avcodec_open2(state->decoder, codec, nullptr) < 0) {
    error = "the decoder cannot be opened";
    return nullptr;
  }
  state->packet = av_packet_alloc();
  state->frame = av_frame_alloc();
  if (!state->packet || !state->frame) {
    error = "out of memory";
    return nullptr;
  }
  VideoInfo info;
  info.width = stream->codecpar->width;
  info.height = stream->codecpar->height;
  info.frameCount = stream->nb_frames > 0 ? stream->nb_frames : 0;
  if (info.frameCount > 0 && stream->time_base.num > 0 && stream->time_base.den > 0) {
    // With a time base of 1001/30000 and 300 frames the duration is 10010 ms, and the whole-number
    // division gives 33 ms a frame.
    const int64_t durationMs = av_rescale_q(info.frameCount, stream->time_base, AVRational{1, 1000});
    info.frameTimeMs = durationMs / info.frameCount;
  }
  std::unique_ptr<VideoReader> reader(new VideoReader(std::move(state)));
  reader->info = info;
  return reader;
}

bool VideoReader::ReadFrame(int64_t frameIndex, VideoPixels format, std::vector<uint8_t>& pixels) {
  State& s = *state;
  if (frameIndex < 0 || info.width < 1 || info.height < 1) return false;
  // After frame 5 nextIndex is 6: asking for 8 decodes 6, 7 and 8, while asking for 5 again
  // rewinds and decodes 0 to 5.
  if (frameIndex < s.nextIndex && !s.Rewind()) return false;
  while (s.nextIndex <= frameIndex) {
    if (!s.DecodeNext()) return false;
    ++s.nextIndex;
  }
  AVFrame* const frame = s.frame;
  // The scaler and buffers are sized from the header, so a frame of another size is refused.
  if (frame->width != info.width || frame->height != info.height || frame->format < 0) return false;
  const AVPixelFormat target = format == VideoPixels::Rgba ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
  // The scaler is kept between calls and rebuilt only when the source or target pixel format
  // changes.
  if (!s.scaler || s.scalerSource != frame->format || s.scalerTarget != format) {
    sws_freeContext(s.scaler);
    s.scaler = sws_getContext(info.width, info.height, static_cast<AVPixelFormat>(frame->format), info.width,
                              info.height, target, SWS_POINT, nullptr, nullptr, nullptr);
    s.scalerSource = frame->format;
    s.scalerTarget = format;
    if (!s.scaler) return false;
  }
  const int bytesPerPixel = format == VideoPixels::Rgba ? 4 : 3;
  const size_t rowBytes = static_cast<size_t>(info.width) * bytesPerPixel;
  // The scaler's vector code may store a little past the last row.
  s.rows.resize(rowBytes * info.height + kScalerPadding);
  uint8_t* const planes[4] = {s.rows.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {static_cast<int>(rowBytes), 0, 0, 0};
  if (sws_scale(s.scaler, frame->data, frame->linesize, 0, info.height, planes, strides) != info.height) return false;
  // Resized only after the conversion succeeded, which keeps the caller's pixels untouched on
  // every failure above.
  pixels.resize(rowBytes * info.height);
  for (int row = 0; row < info.height; ++row) {
    // For a 2 x 3 Rgb frame rowBytes is 6, so the top row lands at offset 12 and the last at 0.
    std::memcpy(&pixels[rowBytes * (info.height - 1 - row)], &s.rows[rowBytes * row], rowBytes);
  }
  return true;
}

}  // namespace platform

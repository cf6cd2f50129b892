#include "run/files.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qv {
namespace {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 255;
// Item files are read in chunks of this size, so a long item costs no more than its length.
constexpr std::size_t kChunkBytes = 16 * 1024;
constexpr char kEndOfFileMark = 26;

bool isChannelNumber(int channel) { return channel >= kFirstChannel && channel <= kLastChannel; }

bool refusesAccess(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The code for an error of a read or a write on an open file.
Failure transferFailure(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Failure::diskFull;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return Failure::permissionDenied;
    default:
      return Failure::pathFileAccessError;
  }
}

// The directory a name lies in: everything before its last slash.
std::string directoryOf(const std::string& name) {
  std::size_t end = name.size();
  while (end > 1 && name[end - 1] == '/') {
    --end;
  }
  const std::size_t slash = name.rfind('/', end - 1);
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : name.substr(0, slash);
}

// The code for an error of an open; access refusals are left to the caller's fallbacks.
Failure openFailure(int error, const std::string& name) {
  switch (error) {
    case ENOENT: {
      // The system tells a missing file and a missing directory apart only by this error.
      const platform::FileStatus directory = platform::statusOfName(directoryOf(name));
      const bool directoryExists =
          directory.error == 0 && directory.kind == platform::FileKind::directory;
      return directoryExists ? Failure::fileNotFound : Failure::pathNotFound;
    }
    case ENOTDIR:
      return Failure::pathNotFound;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:  // a lease another program holds, reported at once because of O_NONBLOCK
      return Failure::permissionDenied;
    case EMFILE:
    case ENFILE:
      return Failure::tooManyFiles;
    case ENAMETOOLONG:
      return Failure::badFileName;
    case ENOSPC:
    case EDQUOT:
      return Failure::diskFull;
    default:
      return Failure::pathFileAccessError;
  }
}

// The bytes of an item file front to back, read in chunks; byte 26 ends it as the physical
// end does, and so does a read error, which is kept to be reported.
class ItemSource {
 public:
  static constexpr int kEnd = -1;

  explicit ItemSource(int descriptor) : descriptor_(descriptor) {}

  int peek() {
    if (next_ == chunk_.size() && !refill()) {
      return kEnd;
    }
    return static_cast<unsigned char>(chunk_[next_]);
  }
  void take() { ++next_; }
  // Takes every byte up to the first of the stop bytes, or to the end, onto the item.
  void takeRunOnto(Text& item, std::string_view stops) {
    while (peek() != kEnd) {
      const std::size_t stop = std::min(chunk_.find_first_of(stops, next_), chunk_.size());
      item.append(chunk_, next_, stop - next_);
      next_ = stop;
      if (stop < chunk_.size()) {
        return;
      }
    }
  }
  int readError() const { return readError_; }

 private:
  bool refill() {
    if (ended_) {
      return false;
    }
    chunk_.resize(kChunkBytes);
    const platform::Transfer got =
        platform::readAt(descriptor_, offset_, chunk_.data(), kChunkBytes);
    offset_ += got.count;
    chunk_.resize(got.count);
    next_ = 0;
    readError_ = got.error;
    const std::size_t mark = chunk_.find(kEndOfFileMark);
    if (mark != Text::npos) {
      chunk_.resize(mark);
      ended_ = true;
    }
    if (got.error != 0 || got.count < kChunkBytes) {
      ended_ = true;
    }
    return !chunk_.empty();
  }

  int descriptor_;
  std::uint64_t offset_ = 0;
  Text chunk_;
  std::size_t next_ = 0;
  bool ended_ = false;
  int readError_ = 0;
};

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// Takes a carriage return and the line feed right after it.
void takeLineEnd(ItemSource& source) {
  source.take();
  if (source.peek() == '\n') {
    source.take();
  }
}

// After a closing quote or a space: blanks are skipped, then one comma or one line end is
// taken; anything else is left for the next item.
void takeSeparator(ItemSource& source) {
  while (isBlank(source.peek())) {
    source.take();
  }
  if (source.peek() == ',') {
    source.take();
  } else if (source.peek() == '\r') {
    takeLineEnd(source);
  }
}

Text quotedText(ItemSource& source) {
  source.take();
  Text item;
  source.takeRunOnto(item, "\"");
  if (source.peek() == '"') {
    source.take();
    takeSeparator(source);
  }
  return item;
}

Text unquotedText(ItemSource& source) {
  Text item;
  for (source.takeRunOnto(item, ",\r\n"); source.peek() == '\n';
       source.takeRunOnto(item, ",\r\n")) {
    // A line feed without a carriage return ends no item and is dropped.
    source.take();
  }
  if (source.peek() == ',') {
    source.take();
  } else if (source.peek() == '\r') {
    takeLineEnd(source);
  }
  const std::size_t first = item.find_first_not_of(" \t");
  if (first == Text::npos) {
    return {};
  }
  item.erase(item.find_last_not_of(' ') + 1);
  item.erase(0, first);
  return item;
}

// The text of a number item; a line feed stays in it as a blank inside the number.
Text numberText(ItemSource& source) {
  Text item;
  source.takeRunOnto(item, ", \r");
  if (source.peek() == ',') {
    source.take();
  } else if (source.peek() == '\r') {
    takeLineEnd(source);
  } else if (source.peek() == ' ') {
    source.take();
    takeSeparator(source);
  }
  return item;
}

// Skips the spaces before an item; 62 when the file ends first.
Failure reachItem(ItemSource& source) {
  while (source.peek() == ' ') {
    source.take();
  }
  if (source.peek() != ItemSource::kEnd) {
    return Failure::none;
  }
  return source.readError() != 0 ? transferFailure(source.readError())
                                 : Failure::inputPastEndOfFile;
}

// Decides whether an opened file is one the channels can work on. A directory would open for
// reading and then fail every read; a FIFO could hold a read forever. Item files must be
// ordinary files, since a device such as /dev/zero would be one endless item.
Failure unusableFile(const platform::FileStatus& status, bool devicesAllowed) {
  if (status.error != 0) {
    return transferFailure(status.error);
  }
  const bool isDevice = status.kind == platform::FileKind::characterDevice ||
                        status.kind == platform::FileKind::blockDevice;
  if (status.kind == platform::FileKind::regular || (devicesAllowed && isDevice)) {
    return Failure::none;
  }
  return Failure::pathFileAccessError;
}

// The 0-based offset of a 1-based position given as a real.
Outcome<std::uint64_t> offsetOf(double position) {
  const Outcome<std::int32_t> whole = toWhole32(position);
  if (!whole.ok()) {
    return Outcome<std::uint64_t>::failed(whole.failure);
  }
  if (whole.value < 1) {
    return Outcome<std::uint64_t>::failed(Failure::badRecordNumber);
  }
  return {static_cast<std::uint64_t>(whole.value) - 1};
}

}  // namespace

struct FileChannels::Channel {
  Channel(Use how, int descriptorIn, const platform::FileStatus& status)
      : use(how),
        descriptor(descriptorIn),
        isDevice(status.kind != platform::FileKind::regular),
        identity{status.device, status.inode},
        items(descriptorIn) {}
  ~Channel() { platform::closeFile(descriptor); }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  Use use;
  int descriptor;
  bool isDevice;
  FileIdentity identity;
  ItemSource items;
};

FileChannels::FileChannels() = default;
FileChannels::~FileChannels() = default;

FileChannels::Channel* FileChannels::channelAt(int channel) const {
  if (!isChannelNumber(channel)) {
    return nullptr;
  }
  return channels_[static_cast<std::size_t>(channel)].get();
}

Outcome<FileChannels::Channel*> FileChannels::channelFor(int channel, Use use) const {
  Channel* open = channelAt(channel);
  if (open == nullptr) {
    return Outcome<Channel*>::failed(Failure::badFileNameOrNumber);
  }
  if (open->use != use) {
    return Outcome<Channel*>::failed(Failure::badFileMode);
  }
  return {open};
}

Failure FileChannels::openingProblem(const Text& name, int channel) const {
  if (name.empty() || !isChannelNumber(channel)) {
    return Failure::badFileNameOrNumber;
  }
  if (channelAt(channel) != nullptr) {
    return Failure::fileAlreadyOpen;
  }
  // A C-string call would cut the name at the zero byte and open a different file.
  if (name.find('\0') != Text::npos) {
    return Failure::badFileName;
  }
  return Failure::none;
}

Failure FileChannels::install(int channel, Use use, int descriptor) {
  const platform::FileStatus status = platform::statusOf(descriptor);
  const Failure unusable = unusableFile(status, use == Use::bytes);
  if (unusable != Failure::none) {
    platform::closeFile(descriptor);
    return unusable;
  }
  channels_[static_cast<std::size_t>(channel)] = std::make_unique<Channel>(use, descriptor, status);
  return Failure::none;
}

Failure FileChannels::openItemFile(const Text& name, int channel) {
  const Failure problem = openingProblem(name, channel);
  if (problem != Failure::none) {
    return problem;
  }
  const platform::OpenedFile opened =
      platform::openFile(name, platform::FileAccess::readOnly, false);
  if (opened.descriptor < 0) {
    return openFailure(opened.error, name);
  }
  return install(channel, Use::items, opened.descriptor);
}

Failure FileChannels::openByteFile(const Text& name, int channel, bool createMissing) {
  const Failure problem = openingProblem(name, channel);
  if (problem != Failure::none) {
    return problem;
  }
  // The first access the system grants is kept, so a file that may only be read still opens.
  platform::OpenedFile opened;
  for (const platform::FileAccess access :
       {platform::FileAccess::readWrite, platform::FileAccess::writeOnly,
        platform::FileAccess::readOnly}) {
    opened = platform::openFile(name, access, createMissing);
    if (opened.descriptor >= 0 || !refusesAccess(opened.error)) {
      break;
    }
  }
  if (opened.descriptor < 0) {
    const Failure failure = openFailure(opened.error, name);
    // A file that was to be created is never simply missing: what is missing is a directory
    // on its way, such as the one a dangling link points into.
    return createMissing && failure == Failure::fileNotFound ? Failure::pathNotFound : failure;
  }
  return install(channel, Use::bytes, opened.descriptor);
}

Outcome<Text> FileChannels::readTextItem(int channel) {
  const Outcome<Channel*> open = channelFor(channel, Use::items);
  if (!open.ok()) {
    return Outcome<Text>::failed(open.failure);
  }
  ItemSource& source = open.value->items;
  const Failure atEnd = reachItem(source);
  if (atEnd != Failure::none) {
    return Outcome<Text>::failed(atEnd);
  }
  Text item = source.peek() == '"' ? quotedText(source) : unquotedText(source);
  if (source.readError() != 0) {
    return Outcome<Text>::failed(transferFailure(source.readError()));
  }
  return {std::move(item)};
}

Outcome<Real> FileChannels::readNumberItem(int channel) {
  const Outcome<Channel*> open = channelFor(channel, Use::items);
  if (!open.ok()) {
    return Outcome<Real>::failed(open.failure);
  }
  ItemSource& source = open.value->items;
  const Failure atEnd = reachItem(source);
  if (atEnd != Failure::none) {
    return Outcome<Real>::failed(atEnd);
  }
  const Text item = numberText(source);
  if (source.readError() != 0) {
    return Outcome<Real>::failed(transferFailure(source.readError()));
  }
  return textToNumber(item);
}

Outcome<Text> FileChannels::readBytesAt(int channel, double position, std::size_t count) {
  const Outcome<Channel*> open = channelFor(channel, Use::bytes);
  if (!open.ok()) {
    return Outcome<Text>::failed(open.failure);
  }
  const Outcome<std::uint64_t> offset = offsetOf(position);
  if (!offset.ok()) {
    return Outcome<Text>::failed(offset.failure);
  }
  // Whatever the file does not have stays a zero byte.
  Text bytes(count, '\0');
  if (count == 0) {
    return {std::move(bytes)};
  }
  const platform::Transfer got =
      platform::readAt(open.value->descriptor, offset.value, bytes.data(), count);
  if (got.error != 0) {
    return Outcome<Text>::failed(transferFailure(got.error));
  }
  return {std::move(bytes)};
}

Failure FileChannels::writeBytesAt(int channel, double position, const Text& bytes) {
  const Outcome<Channel*> open = channelFor(channel, Use::bytes);
  if (!open.ok()) {
    return open.failure;
  }
  const Outcome<std::uint64_t> offset = offsetOf(position);
  if (!offset.ok()) {
    return offset.failure;
  }
  if (bytes.empty()) {
    return Failure::none;
  }
  const platform::Transfer put =
      platform::writeAt(open.value->descriptor, offset.value, bytes.data(), bytes.size());
  if (put.error != 0) {
    return transferFailure(put.error);
  }
  // The file took fewer bytes without saying why: a disk file is full, a device gave up.
  if (put.count < bytes.size()) {
    return open.value->isDevice ? Failure::deviceIoError : Failure::diskFull;
  }
  return Failure::none;
}

std::optional<FileIdentity> FileChannels::identityOf(int channel) const {
  const Channel* open = channelAt(channel);
  if (open == nullptr) {
    return std::nullopt;
  }
  return open->identity;
}

void FileChannels::closeAllFiles() {
  for (auto& channel : channels_) {
    channel.reset();
  }
}

}  // namespace qv

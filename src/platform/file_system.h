#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::platform {

// The thin layer of file system calls under the file channels. Every call answers with the
// operating system's error number (0 for none); what an error means is decided above.

enum class FileAccess { readWrite, writeOnly, readOnly };
// What an open does with a missing file, and with a name that is a symbolic link.
enum class MissingFile { mustExist, create };
enum class SymbolicLinks { follow, refuse };

struct OpenedFile {
  int descriptor = -1;
  int error = 0;
};

// Opens the file named by the bytes of name, close-on-exec, never truncating; with
// MissingFile::create a missing file is created empty (mode 0666 less the umask). The open
// itself never waits (no hang on a FIFO, a serial line or a file under lease); the descriptor it
// gives back blocks as usual. With SymbolicLinks::refuse a name that is a symbolic link fails
// with ELOOP. On failure the descriptor is -1 and error the system's error number.
OpenedFile openFile(const std::string& name, FileAccess access, MissingFile missing,
                    SymbolicLinks links = SymbolicLinks::follow);

enum class FileKind { regular, directory, fifo, characterDevice, blockDevice, other };

struct FileStatus {
  int error = 0;
  FileKind kind = FileKind::other;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t permissions = 0;  // the mode's permission bits, set-id and sticky bits included
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t size = 0;  // in bytes
};

FileStatus statusOf(int descriptor);
// The status of the file a name leads to (following links).
FileStatus statusOfName(const std::string& name);

struct Transfer {
  std::size_t count = 0;  // bytes moved before the end or the error
  int error = 0;
};

// Reads up to count bytes from the 0-based offset, going on after short reads; fewer bytes
// without an error mean the end of the file.
Transfer readAt(int descriptor, std::uint64_t offset, char* buffer, std::size_t count);
// Writes count bytes at the 0-based offset, going on after short writes; it stops early only
// with an error, or with none when the file takes no further byte.
Transfer writeAt(int descriptor, std::uint64_t offset, const char* bytes, std::size_t count);

// Closes the descriptor; nothing can be done about a failure at this point.
void closeFile(int descriptor);

// Flushes the file's written bytes and metadata to the disk (fsync), a directory's entries
// too when it was opened with openDirectoryOf; 0 or the error number.
int flushFile(int descriptor);

// Advisory whole-file locks (flock): any number of shared holders, or one exclusive holder.
enum class LockKind { shared, exclusive };
// Takes the lock on the open file, trying again for up to waitMs milliseconds while another
// open file holds one that excludes it; 0, an error of the kind inUse when it stayed held
// (EWOULDBLOCK, ERROR_LOCK_VIOLATION), or the error
// number. unlockFile gives it up; closing the file does too.
int lockFile(int descriptor, LockKind kind, int waitMs);
void unlockFile(int descriptor);

// The directory a name lies in: everything before its last slash, "." when it has none.
std::string directoryOf(const std::string& name);
// The name's last part, the name of the entry in directoryOf(name): what follows its last
// slash (on Windows a backslash too, or a drive's colon), slashes at its end left out.
std::string lastNameOf(const std::string& name);
// Opens the directory a name lies in, for flushing its entries.
OpenedFile openDirectoryOf(const std::string& name);

struct TemporaryFile {
  int descriptor = -1;
  std::string name;
  int error = 0;
};
// Creates a new, empty file of a name of its own in the directory the name lies in, for
// reading and writing, close-on-exec, with the permission bits 0666 less the umask (or those
// the file system gives every file, where it keeps none of its own).
TemporaryFile createFileBeside(const std::string& name);
// Gives the open file the owner and group, or the group alone, where the system allows it (a
// failure to change them is ignored) and then the permission bits of the status; 0 or the error
// number of the permission change. A file system that cannot set permission bits (FAT, some
// network mounts) leaves the file as it made it, which is no failure.
int takeOwnerAndPermissions(int descriptor, const FileStatus& like);
// Puts the file from in the place of the name to, at once, replacing what to named (a link
// itself, never its target); 0 or the error number.
int renameFile(const std::string& from, const std::string& to);
// Removes the name; nothing can be done about a failure at this point.
void removeFile(const std::string& name);

// The calls of the file channels, counted by kind for FileSystem below.
enum class FileCall {
  open,            // openFile, openDirectoryOf and createFileBeside
  status,          // statusOf and statusOfName
  read,            // readAt
  write,           // writeAt
  flushFile,       // flushFile on a file
  flushDirectory,  // flushFile on a directory opened with openDirectoryOf
  lock,            // lockFile
  rename,          // renameFile
};

// The file system as the file channels use it: every call above, as one object that a test
// may replace by one that makes any call fail, or return short, at its Nth use. The methods
// of this class forward to the functions above; answers and failures are theirs.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual OpenedFile open(const std::string& name, FileAccess access, MissingFile missing,
                          SymbolicLinks links) {
    return openFile(name, access, missing, links);
  }
  virtual FileStatus status(int descriptor) { return statusOf(descriptor); }
  virtual FileStatus statusByName(const std::string& name) { return statusOfName(name); }
  virtual Transfer read(int descriptor, std::uint64_t offset, char* buffer, std::size_t count) {
    return readAt(descriptor, offset, buffer, count);
  }
  virtual Transfer write(int descriptor, std::uint64_t offset, const char* bytes,
                         std::size_t count) {
    return writeAt(descriptor, offset, bytes, count);
  }
  virtual void close(int descriptor) { closeFile(descriptor); }
  virtual int flush(int descriptor) { return flushFile(descriptor); }
  virtual int flushDirectory(int descriptor) { return flushFile(descriptor); }
  virtual int lock(int descriptor, LockKind kind, int waitMs) {
    return lockFile(descriptor, kind, waitMs);
  }
  virtual void unlock(int descriptor) { unlockFile(descriptor); }
  virtual OpenedFile openDirectory(const std::string& name) { return openDirectoryOf(name); }
  virtual TemporaryFile createBeside(const std::string& name) { return createFileBeside(name); }
  virtual int takeOwnerAndPermissionsOf(int descriptor, const FileStatus& like) {
    return takeOwnerAndPermissions(descriptor, like);
  }
  virtual int rename(const std::string& from, const std::string& to) {
    return renameFile(from, to);
  }
  virtual void remove(const std::string& name) { removeFile(name); }
};

// The system's own file system, which the program uses.
FileSystem& systemFileSystem();

}  // namespace qv::platform

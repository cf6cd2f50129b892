#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::platform {

// The thin layer of file system calls under the file layer (files/), the same contract on
// POSIX systems (posix/) and on Windows (windows/). Every call answers with the operating
// system's error number, 0 for none: an errno value there, a Windows error code here; what an
// error means is decided above, by its kind (system_error.h). A name is the UTF-8 bytes of a
// file's name; Windows is given its UTF-16 form, with slashes as backslashes.

enum class FileAccess { readWrite, writeOnly, readOnly };
// What an open does with a missing file, and with a name that is a symbolic link.
enum class MissingFile { mustExist, create };
enum class SymbolicLinks { follow, refuse };

struct OpenedFile {
  int descriptor = -1;
  int error = 0;
};

// Opens the file of the name, never truncating, never handed down to a program the run starts
// (close-on-exec; a handle that is not inherited); with MissingFile::create a missing file is
// created empty, with the access a new file of the user's gets there (mode 0666 less the
// umask; the directory's inherited rights). The open itself never waits (no hang on a FIFO, a
// serial line or a file under lease); the descriptor it gives back blocks as usual. Windows
// shares the file with other programs for reading, writing, renaming and removing, as a POSIX
// system always does, and refuses a name of a device (CON, NUL, COM1, \\.\...), a pipe, a
// name that is no UTF-8 and a name with a part over 255 characters; a file with the read-only
// attribute refuses every access but reading (ERROR_ACCESS_DENIED). With SymbolicLinks::refuse a
// name that is a symbolic link (on Windows a reparse point) fails (ELOOP;
// ERROR_STOPPED_ON_SYMLINK). On failure the descriptor is -1 and error the system's error number.
OpenedFile openFile(const std::string& name, FileAccess access, MissingFile missing,
                    SymbolicLinks links = SymbolicLinks::follow);

enum class FileKind { regular, directory, fifo, characterDevice, blockDevice, other };

struct FileStatus {
  int error = 0;
  FileKind kind = FileKind::other;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // What guards the file, in the system's own terms, for takeOwnerAndPermissions to copy: on
  // POSIX systems the mode's permission bits, set-id and sticky bits included; on Windows the
  // file's attributes (read-only, hidden, system, archive, ...), whose access rights come from
  // its directory instead.
  std::uint32_t permissions = 0;
  std::uint32_t owner = 0;  // POSIX only: the owner's and the group's numbers; 0 on Windows
  std::uint32_t group = 0;
  std::uint64_t size = 0;  // in bytes
};

// The status of an open file. A device or a pipe has only its kind; identity and size are
// those of a file on a disk (on Windows the volume's serial number and the file's index).
FileStatus statusOf(int descriptor);
// The status of the file a name leads to (following links); a directory too.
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

// Flushes the file's written bytes and metadata to the disk (fsync; FlushFileBuffers), and a
// directory's entries when it was opened with openDirectoryOf (on Windows renameFile has
// written them through already, and this does nothing); 0 or the error number.
int flushFile(int descriptor);

// Whole-file locks: any number of shared holders, or one exclusive holder. What a lock keeps
// out differs: on POSIX systems it is advisory (flock), and keeps out only the locks of other
// open files, so a program that takes none still reads and writes the file; on Windows it is
// mandatory (LockFileEx), and the reads and writes of every other open file are refused too
// (all of them under an exclusive lock, the writes under a shared one), whether its program
// locks or not. A lock is given up by unlockFile or when the file is closed.
enum class LockKind { shared, exclusive };
// Takes the lock on the open file without waiting: 0, an error of the kind inUse while another
// open file holds one that excludes it (EWOULDBLOCK; ERROR_LOCK_VIOLATION), or the error
// number (one of the kind noLocks where the file system has none to give).
int tryLockFile(int descriptor, LockKind kind);
// The same, trying again every 10 ms for up to waitMs milliseconds while the lock is held; the
// wait is the same on both systems.
int lockFile(int descriptor, LockKind kind, int waitMs);
void unlockFile(int descriptor);

// The directory a name lies in: everything before its last slash (on Windows a backslash
// too, and a drive's letter and colon stay in front), "." when it has none.
std::string directoryOf(const std::string& name);
// The name's last part, the name of the entry in directoryOf(name): what follows its last
// slash (on Windows a backslash too, or a drive's colon), slashes at its end left out.
std::string lastNameOf(const std::string& name);
// Opens the directory a name lies in, for flushing its entries; the names it refuses as
// openFile does.
OpenedFile openDirectoryOf(const std::string& name);

struct TemporaryFile {
  int descriptor = -1;
  std::string name;
  int error = 0;
};
// Creates a new, empty file of a name of its own (".qvedit-" and six characters) in the
// directory the name lies in, for reading and writing, not handed down, with the access a new
// file of the user's gets there, as openFile creates one (where a file system keeps no
// permission bits of its own, the mode it gives every file).
TemporaryFile createFileBeside(const std::string& name);
// Gives the open file what guards the file of the status: on POSIX systems its owner and
// group, or the group alone, where the system allows it (a failure to change them is ignored),
// then its permission bits; on Windows the attributes a user sets (hidden, system, archive,
// not indexed), the owner and the rights staying those of the directory. 0 or the error number
// of the permission or attribute change. A file system that cannot set permission bits (FAT,
// some network mounts) leaves the file as it made it, which is no failure.
int takeOwnerAndPermissions(int descriptor, const FileStatus& like);
// Puts the file from in the place of the name to, at once, replacing what to named (a link
// itself, never its target); 0 or the error number. Both names are refused as openFile refuses
// them.
int renameFile(const std::string& from, const std::string& to);
// Removes the name, unless openFile would refuse it; nothing can be done about a failure at
// this point.
void removeFile(const std::string& name);

// The calls of the file layer, counted by kind for FileSystem below.
enum class FileCall {
  open,            // openFile, openDirectoryOf and createFileBeside
  status,          // statusOf and statusOfName
  read,            // readAt
  write,           // writeAt
  flushFile,       // flushFile on a file
  flushDirectory,  // flushFile on a directory opened with openDirectoryOf
  lock,            // lockFile (each call, however long it waits)
  rename,          // renameFile
};

// The file system as the file layer uses it: every call above, as one object that a test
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

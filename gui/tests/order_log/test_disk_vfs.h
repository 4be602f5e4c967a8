#pragma once
// The disk as SQLite sees it, watched and made to fail: while an instance lives, every
// connection opened without naming a VFS goes through the default one with each file's
// flushes (xSync) counted, its writes refused as the OS refuses them on a full disk while
// the test says the disk is full, a database file opened read-only, as the OS lets a file
// whose mode refuses writes be opened, while the test says the file is read-only, a write
// to a WAL file or a flush held up while the test says so, and each lock refused because
// another connection holds it counted.
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace kestrune::order_log {

class TestDiskVfs {
 public:
  TestDiskVfs() {
    s_real = sqlite3_vfs_find(nullptr);
    s_syncs = 0;
    s_refused_locks = 0;
    s_full = false;
    s_read_only = false;
    m_vfs = *s_real;
    m_vfs.zName = "sync-counting";
    m_vfs.pNext = nullptr;
    m_vfs.szOsFile = static_cast<int>(sizeof(CountedFile)) + s_real->szOsFile;
    m_vfs.xOpen = open;
    if (sqlite3_vfs_register(&m_vfs, 1) != SQLITE_OK) throw std::runtime_error("sqlite3_vfs_register failed");
  }
  TestDiskVfs(const TestDiskVfs&) = delete;
  TestDiskVfs& operator=(const TestDiskVfs&) = delete;
  ~TestDiskVfs() {
    {
      std::lock_guard lock(s_hold_mutex);
      s_wal_writes_before_hold = -1;
      s_syncs_before_hold = -1;
      s_held = nullptr;
    }
    s_released.notify_all();
    sqlite3_vfs_unregister(&m_vfs);
    sqlite3_vfs_register(s_real, 1);
  }

  int syncs() const { return s_syncs; }
  // Locks refused because another connection held them; a connection with a busy handler
  // waits in it after such a refusal.
  int refused_locks() const { return s_refused_locks; }
  void set_full(bool full) { s_full = full; }
  // Taken by database files opened from now on; one opened before keeps its mode.
  void set_read_only(bool read_only) { s_read_only = read_only; }

  // The `count`-th write to a WAL file from now on (a commit's page or frame header) waits
  // until release(), so the writer is caught in the middle of a commit.
  void hold_wal_write(int count) {
    std::lock_guard lock(s_hold_mutex);
    s_wal_writes_before_hold = count - 1;
  }
  // The next flush of any file waits until release(); in WAL mode with synchronous=NORMAL
  // only a checkpoint flushes, as the last connection's close does.
  void hold_sync() {
    std::lock_guard lock(s_hold_mutex);
    s_syncs_before_hold = 0;
  }
  // Whether a write or a flush is held up now.
  bool holding() const {
    std::lock_guard lock(s_hold_mutex);
    return s_held != nullptr;
  }
  // Lets the call held now go on; a hold set for the other kind of call stays set.
  void release() {
    std::lock_guard lock(s_hold_mutex);
    if (s_held != nullptr) *s_held = -1;
    s_held = nullptr;
    s_released.notify_all();
  }

 private:
  // The real VFS's file lives right behind this header, in the memory SQLite gives xOpen.
  struct CountedFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool wal;
  };

  static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<CountedFile*>(file)->real; }

  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    auto* counted = reinterpret_cast<CountedFile*>(file);
    counted->real = reinterpret_cast<sqlite3_file*>(counted + 1);
    counted->wal = (flags & SQLITE_OPEN_WAL) != 0;
    if (s_read_only && (flags & SQLITE_OPEN_MAIN_DB) != 0) {
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    const int result = s_real->xOpen(s_real, name, counted->real, flags, out_flags);
    // SQLite closes a file whose methods are set, even after a failed open.
    counted->base.pMethods = counted->real->pMethods != nullptr ? &s_methods : nullptr;
    return result;
  }

  static int counted_lock(int result) {
    if (result == SQLITE_BUSY) ++s_refused_locks;
    return result;
  }

  // Waits until release() once `before_hold` calls have passed; none while it is negative.
  static void wait_if_held(int& before_hold) {
    std::unique_lock lock(s_hold_mutex);
    if (before_hold < 0) return;
    if (before_hold > 0) {
      --before_hold;
      return;
    }
    s_held = &before_hold;
    s_released.wait(lock, [&] { return before_hold < 0; });
  }

  static inline sqlite3_vfs* s_real = nullptr;
  static inline std::atomic<int> s_syncs = 0;
  static inline std::atomic<int> s_refused_locks = 0;
  static inline std::atomic<bool> s_full = false;
  static inline std::atomic<bool> s_read_only = false;
  static inline std::mutex s_hold_mutex;
  static inline std::condition_variable s_released;
  // WAL writes, or flushes, still to pass before one is held; negative while none is to be
  // held.
  static inline int s_wal_writes_before_hold = -1;
  static inline int s_syncs_before_hold = -1;
  // The count of the call held now; none while nothing is held.
  static inline int* s_held = nullptr;
  // Every method passes the call on to the real file; xSync counts it first and waits while
  // it is held, xWrite fails as the OS's write does with no space left while the disk is
  // full, and waits while it is held, and a lock refused as busy is counted (in WAL mode a
  // writer asks for the write lock through xShmLock).
  static inline const sqlite3_io_methods s_methods = {
      3,
      [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
      [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        return real(f)->pMethods->xRead(real(f), data, amount, offset);
      },
      [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        if (s_full) return SQLITE_FULL;
        if (reinterpret_cast<CountedFile*>(f)->wal) wait_if_held(s_wal_writes_before_hold);
        return real(f)->pMethods->xWrite(real(f), data, amount, offset);
      },
      [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
      [](sqlite3_file* f, int flags) {
        ++s_syncs;
        wait_if_held(s_syncs_before_hold);
        return real(f)->pMethods->xSync(real(f), flags);
      },
      [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
      [](sqlite3_file* f, int lock) { return counted_lock(real(f)->pMethods->xLock(real(f), lock)); },
      [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
      [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
      [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
      [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
      [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
      [](sqlite3_file* f, int page, int page_size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), page, page_size, extend, out);
      },
      [](sqlite3_file* f, int offset, int n, int flags) {
        return counted_lock(real(f)->pMethods->xShmLock(real(f), offset, n, flags));
      },
      [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
      [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); },
      [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return real(f)->pMethods->xFetch(real(f), offset, amount, out);
      },
      [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return real(f)->pMethods->xUnfetch(real(f), offset, page);
      },
  };

  sqlite3_vfs m_vfs;
};

}  // namespace kestrune::order_log

/*
 * Implements one SQLite registry file. Keys form a tree in the keys table through parent ids, with
 * 0 as the root, and values sit in vals under their key's id. Every operation goes through OnKey
 * and Run. These connect on demand through Connect, CreateFile, OpenDatabase, CheckContent and
 * CreateSchema, open a transaction or, when nested, a savepoint, resolve the path with WalkKey and
 * run the body. Statements are prepared once and cached in statements_ until Close, and Fail maps
 * SQLite codes to RegStatus and sets errorText_.
 */
#include "platform/registry/registry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ratimo {
namespace {

// Marks a database as ours ("RGST"), so a foreign SQLite file is refused, not reused.
constexpr sqlite3_int64 kApplicationId = 0x52475354;
// Long enough to outlast any other writer's transaction (they are all short).
constexpr int kBusyTimeoutMs = 15000;

// COLLATE NOCASE also applies inside the UNIQUE constraints, so "Foo" and "foo" are the same key
// or value.
constexpr const char* kSchema =
    "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
    "                  name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));"
    "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL,"
    "                  name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL,"
    "                  data BLOB NOT NULL, UNIQUE(key, name));"
    "PRAGMA application_id = 1380406100;"
    "PRAGMA user_version = 1;";
// kSchema writes the id as a decimal literal; this keeps that literal equal to kApplicationId.
static_assert(kApplicationId == 1380406100);

// Every key below `?1`, itself included.
#define REG_SUBTREE \
  "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN tree ON k.parent = tree.id) "

std::string Quoted(const std::filesystem::path& path) { return "\u201E" + path.string() + "\u201C"; }

}  // namespace

// Lends out a cached statement for one use and never finalizes it. After a failed prepare, Bind
// does nothing and Step returns the prepare error.
class RegistryFile::Statement {
 public:
  Statement(sqlite3_stmt* stmt, int prepareRc) : stmt_(stmt), prepareRc_(prepareRc) {}
  // Resetting and clearing bindings leaves the cached statement ready for its next user. It also
  // drops the SQLITE_STATIC pointers into this caller's data.
  ~Statement() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int index, sqlite3_int64 number) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, number);
  }
  void Bind(int index, const std::string& text) {
    // SQLITE_STATIC means the text is not copied, so it must outlive Step. Every caller binds
    // objects that live through the whole Statement scope.
    if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  void Bind(int index, const std::vector<std::uint8_t>& bytes) {
    if (!stmt_) return;
    if (bytes.empty()) {
      sqlite3_bind_zeroblob(stmt_, index, 0);  // a null pointer would bind NULL
    } else {
      sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    }
  }
  // SQLITE_ROW, SQLITE_DONE, or the error (of preparing, if that failed).
  int Step() { return stmt_ ? sqlite3_step(stmt_) : prepareRc_; }

  sqlite3_int64 Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, sqlite3_column_bytes(stmt_, column)) : std::string();
  }
  std::vector<std::uint8_t> Blob(int column) const {
    auto bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + sqlite3_column_bytes(stmt_, column))
                 : std::vector<std::uint8_t>();
  }

 private:
  sqlite3_stmt* stmt_;
  int prepareRc_;
};

RegistryFile::RegistryFile(std::filesystem::path path, Audience audience)
    : path_(std::move(path)), audience_(audience) {}

RegistryFile::~RegistryFile() { Close(); }

void RegistryFile::Close() {
  // Statements are finalized before the connection closes, and hasSchema_ is cleared so that the
  // next Connect checks the file again.
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  statements_.clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  hasSchema_ = false;
}

RegistryFile::Statement RegistryFile::Prepare(const char* sql) {
  // The cache is keyed by the SQL text. A failed prepare is not cached, so it is tried again the
  // next time.
  auto it = statements_.find(std::string_view(sql));
  if (it != statements_.end()) return Statement(it->second, SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) return Statement(nullptr, rc);
  statements_.emplace(sql, stmt);
  return Statement(stmt, SQLITE_OK);
}

RegStatus RegistryFile::Fail(int rc, const char* doing) {
  std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  // Extended result codes are on, so the low byte gives the primary code: SQLITE_IOERR_READ (266)
  // becomes SQLITE_IOERR (10) and so REG_IO_ERROR.
  switch (rc & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      errorText_ = "Die Registrierungsdatei " + Quoted(path_) + " ist beschädigt und bleibt unverändert (" +
                   detail + ").";
      return REG_BAD_DB;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      errorText_ = "Keine Schreibberechtigung für die Registrierungsdatei " + Quoted(path_) + " (" + detail + ").";
      return REG_ACCESS_DENIED;
    default:
      errorText_ = "Registrierungsdatei " + Quoted(path_) + ": " + doing + " fehlgeschlagen (" + detail + ").";
      return REG_IO_ERROR;
  }
}

RegStatus RegistryFile::Exec(const char* sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? REG_OK : Fail(rc, sql);
}

RegStatus RegistryFile::CreateFile() {
  const bool everyone = audience_ == Audience::Everyone;
  const mode_t folderMode = everyone ? 0755 : 0700;
  const mode_t fileMode = everyone ? 0644 : 0600;
  std::filesystem::path folder;
  // Walks the folders from the top down. Existing folders keep their modes; only a folder made
  // here gets folderMode.
  for (const auto& part : path_.parent_path()) {
    folder /= part;
    if (mkdir(folder.c_str(), folderMode) == 0) {
      chmod(folder.c_str(), folderMode);  // the umask must not narrow or widen it
    } else if (errno != EEXIST) {
      int error = errno;
      errorText_ = "Der Ordner " + Quoted(folder) + " kann nicht angelegt werden (" + std::strerror(error) + ").";
      return error == EACCES || error == EPERM || error == EROFS ? REG_ACCESS_DENIED : REG_IO_ERROR;
    }
  }
  // O_EXCL with O_NOFOLLOW never opens an existing file or a symbolic link. The new file is left
  // empty, and SQLite opens an empty file as a new database.
  int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode);
  if (fd >= 0) {
    // fchmod, because the umask may have narrowed fileMode at creation.
    fchmod(fd, fileMode);
    close(fd);
  } else if (errno != EEXIST) {  // another process was quicker: use its file
    int error = errno;
    errorText_ = "Die Registrierungsdatei " + Quoted(path_) + " kann nicht angelegt werden (" +
                 std::strerror(error) + ").";
    return error == EACCES || error == EPERM || error == EROFS ? REG_ACCESS_DENIED : REG_IO_ERROR;
  }
  return REG_OK;
}

RegStatus RegistryFile::OpenDatabase() {
  // No SQLITE_OPEN_CREATE: the file exists by now, and a vanished file is an error, not a
  // reason to start afresh. Without write permission SQLite opens it read-only.
  int rc = sqlite3_open_v2(path_.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    RegStatus status = Fail(rc, "Öffnen");
    // Close also releases the handle that sqlite3_open_v2 may have allocated on failure.
    Close();
    return status;
  }
  sqlite3_extended_result_codes(db_, 1);
  // A locked file is waited on for up to 15 seconds before SQLITE_BUSY is returned.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  RegStatus status = CheckContent();
  if (status == REG_OK) status = Exec("PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;");
  if (status != REG_OK) Close();
  return status;
}

// Ours (checked page by page), empty (a new file), or refused as damaged or foreign.
RegStatus RegistryFile::CheckContent() {
  Statement id = Prepare("PRAGMA application_id");
  int rc = id.Step();
  if (rc != SQLITE_ROW) return Fail(rc, "Lesen");
  // quick_check(1) stops at the first problem; its single row is "ok" when it finds none.
  if (id.Int(0) == kApplicationId) {
    Statement check = Prepare("PRAGMA quick_check(1)");
    rc = check.Step();
    if (rc != SQLITE_ROW) return Fail(rc, "Prüfen");
    if (check.Text(0) != "ok") return Fail(SQLITE_CORRUPT, "Prüfen");
    hasSchema_ = true;
    return REG_OK;
  }
  Statement count = Prepare("SELECT count(*) FROM sqlite_schema");
  rc = count.Step();
  if (rc != SQLITE_ROW) return Fail(rc, "Lesen");
  // A foreign id or any schema object marks a foreign file. A zero id with no objects is a new
  // file, accepted with hasSchema_ still false.
  if (id.Int(0) != 0 || count.Int(0) != 0) {
    errorText_ = "Die Datei " + Quoted(path_) + " ist keine Registrierungsdatei; sie bleibt unverändert.";
    return REG_BAD_DB;
  }
  return REG_OK;
}

RegStatus RegistryFile::CreateSchema() {
  // The write lock is taken before the re-check. So of two processes setting up the same file,
  // only the first writes kSchema, and the second finds its id.
  RegStatus status = Exec("BEGIN IMMEDIATE");
  if (status != REG_OK) return status;
  status = CheckContent();  // another process may have set it up meanwhile
  if (status == REG_OK && !hasSchema_) status = Exec(kSchema);
  if (status == REG_OK) status = Exec("COMMIT");
  if (status != REG_OK) {
    // The ROLLBACK result is ignored, so status keeps the first error.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    hasSchema_ = false;
    return status;
  }
  hasSchema_ = true;
  return REG_OK;
}

RegStatus RegistryFile::Connect(bool write) {
  if (!db_) {
    struct stat info;
    // lstat does not follow a link at path_. Any error other than a missing file becomes
    // REG_IO_ERROR through Fail's default case.
    if (lstat(path_.c_str(), &info) != 0) {
      if (errno != ENOENT) return Fail(SQLITE_CANTOPEN, "Öffnen");
      if (!write) return REG_NOT_FOUND;  // reading never creates the file
      RegStatus status = CreateFile();
      if (status != REG_OK) return status;
    }
    RegStatus status = OpenDatabase();
    if (status != REG_OK) return status;
  }
  if (hasSchema_) return REG_OK;
  // A write sets up the schema. A read re-reads the id, and a file without our id reads as empty
  // (REG_NOT_FOUND).
  if (write) return CreateSchema();
  // Someone else may have set up the file since we looked.
  Statement id = Prepare("PRAGMA application_id");
  int rc = id.Step();
  if (rc != SQLITE_ROW) return Fail(rc, "Lesen");
  hasSchema_ = id.Int(0) == kApplicationId;
  return hasSchema_ ? REG_OK : REG_NOT_FOUND;
}

RegStatus RegistryFile::Run(bool write, const std::function<RegStatus()>& body) {
  RegStatus status = Connect(write);
  if (status != REG_OK) return status;
  // depth_ counts the Run calls on the stack, so SetValue called from a Transact body becomes a
  // savepoint. Reusing the name "nested" works because ROLLBACK TO and RELEASE act on the most
  // recent savepoint of that name.
  const bool nested = depth_ > 0;
  // BEGIN IMMEDIATE takes the write lock, waiting up to the busy timeout, at the start rather than
  // at the first write.
  status = Exec(nested ? "SAVEPOINT nested" : write ? "BEGIN IMMEDIATE" : "BEGIN");
  if (status != REG_OK) return status;
  ++depth_;
  status = body();
  --depth_;
  if (status == REG_OK) status = Exec(nested ? "RELEASE nested" : "COMMIT");
  if (status != REG_OK) {
    // Keeps the error text of the real failure; SQLite may have rolled back already.
    sqlite3_exec(db_, nested ? "ROLLBACK TO nested; RELEASE nested" : "ROLLBACK", nullptr, nullptr, nullptr);
    if (status == REG_BAD_DB && !nested) Close();  // look at the file afresh next time
  }
  return status;
}

RegStatus RegistryFile::WalkKey(const KeyPath& key, bool create, sqlite3_int64& id) {
  // Starting at the root, id 0, an empty path resolves to the root. Creating A\B in an empty table
  // inserts A under 0 as id 1, then B under 1 as id 2.
  id = 0;
  for (const std::string& name : key) {
    Statement find = Prepare("SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    find.Bind(1, id);
    find.Bind(2, name);
    int rc = find.Step();
    if (rc == SQLITE_ROW) {
      id = find.Int(0);
      continue;
    }
    if (rc != SQLITE_DONE) return Fail(rc, "Lesen");
    if (!create) return REG_NOT_FOUND;
    Statement insert = Prepare("INSERT INTO keys(parent, name) VALUES(?1, ?2)");
    insert.Bind(1, id);
    insert.Bind(2, name);
    rc = insert.Step();
    if (rc != SQLITE_DONE) return Fail(rc, "Schreiben");
    id = sqlite3_last_insert_rowid(db_);
  }
  return REG_OK;
}

RegStatus RegistryFile::OnKey(Access access, const KeyPath& key, const std::function<RegStatus(sqlite3_int64)>& body) {
  // Read runs a plain read transaction. Change and Create both write, but only Create adds missing
  // keys.
  return Run(access != Access::Read, [&] {
    sqlite3_int64 id;
    RegStatus status = WalkKey(key, access == Access::Create, id);
    return status == REG_OK ? body(id) : status;
  });
}

RegStatus RegistryFile::CreateKey(const KeyPath& key) {
  return OnKey(Access::Create, key, [](sqlite3_int64) { return REG_OK; });
}

RegStatus RegistryFile::SetValue(const KeyPath& key, const std::string& name, const RegValue& value) {
  return OnKey(Access::Create, key, [&](sqlite3_int64 id) {
    // An existing value keeps its row: its name's case and its place in the order.
    Statement upsert = Prepare(
        "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.Bind(1, id);
    upsert.Bind(2, name);
    upsert.Bind(3, static_cast<sqlite3_int64>(value.type));
    upsert.Bind(4, value.data);
    int rc = upsert.Step();
    return rc == SQLITE_DONE ? REG_OK : Fail(rc, "Schreiben");
  });
}

RegStatus RegistryFile::DeleteValue(const KeyPath& key, const std::string& name) {
  return OnKey(Access::Change, key, [&](sqlite3_int64 id) {
    Statement remove = Prepare("DELETE FROM vals WHERE key = ?1 AND name = ?2");
    remove.Bind(1, id);
    remove.Bind(2, name);
    int rc = remove.Step();
    if (rc != SQLITE_DONE) return Fail(rc, "Löschen");
    // Zero changes means no value had that name.
    return sqlite3_changes(db_) > 0 ? REG_OK : REG_NOT_FOUND;
  });
}

RegStatus RegistryFile::DeleteKey(const KeyPath& key) {
  // An empty path is the root itself, which cannot be deleted.
  if (key.empty()) return REG_INVALID;
  return OnKey(Access::Change, key, [&](sqlite3_int64 id) {
    // Values go first: once the keys are gone, the recursive query no longer finds the subtree,
    // and its values would be left behind.
    for (const char* sql : {REG_SUBTREE "DELETE FROM vals WHERE key IN tree",
                            REG_SUBTREE "DELETE FROM keys WHERE id IN tree"}) {
      Statement remove = Prepare(sql);
      remove.Bind(1, id);
      int rc = remove.Step();
      if (rc != SQLITE_DONE) return Fail(rc, "Löschen");
    }
    return REG_OK;
  });
}

RegStatus RegistryFile::QueryValue(const KeyPath& key, const std::string& name, RegValue& out) {
  return OnKey(Access::Read, key, [&](sqlite3_int64 id) {
    Statement query = Prepare("SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
    query.Bind(1, id);
    query.Bind(2, name);
    int rc = query.Step();
    if (rc == SQLITE_DONE) return REG_NOT_FOUND;
    if (rc != SQLITE_ROW) return Fail(rc, "Lesen");
    out.type = static_cast<RegType>(query.Int(0));
    out.data = query.Blob(1);
    return REG_OK;
  });
}

RegStatus RegistryFile::KeyExists(const KeyPath& key) {
  // REG_OK when every component exists; otherwise WalkKey's REG_NOT_FOUND.
  return OnKey(Access::Read, key, [](sqlite3_int64) { return REG_OK; });
}

RegStatus RegistryFile::EnumKey(const KeyPath& key, std::uint32_t index, std::string& name) {
  return OnKey(Access::Read, key, [&](sqlite3_int64 id) {
    // Ordered by id, which is creation order. Index 2 returns the third subkey, and an index past
    // the end finds no row and gives REG_NOT_FOUND.
    Statement query = Prepare("SELECT name FROM keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
    query.Bind(1, id);
    query.Bind(2, static_cast<sqlite3_int64>(index));
    int rc = query.Step();
    if (rc == SQLITE_DONE) return REG_NOT_FOUND;
    if (rc != SQLITE_ROW) return Fail(rc, "Lesen");
    name = query.Text(0);
    return REG_OK;
  });
}

RegStatus RegistryFile::EnumValue(const KeyPath& key, std::uint32_t index, std::string& name, RegValue& value) {
  return OnKey(Access::Read, key, [&](sqlite3_int64 id) {
    Statement query =
        Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
    query.Bind(1, id);
    query.Bind(2, static_cast<sqlite3_int64>(index));
    int rc = query.Step();
    if (rc == SQLITE_DONE) return REG_NOT_FOUND;
    if (rc != SQLITE_ROW) return Fail(rc, "Lesen");
    name = query.Text(0);
    value.type = static_cast<RegType>(query.Int(1));
    value.data = query.Blob(2);
    return REG_OK;
  });
}

// Always a write transaction; calls made inside body join it as savepoints.
RegStatus RegistryFile::Transact(const std::function<RegStatus()>& body) { return Run(true, body); }

}  // namespace ratimo

// SQLite, as the help file's reader and writer reach it: loaded when it is first needed,
// not when the program starts, so that the first frame never waits for the library to
// be loaded and linked. The program reads help only when asked, or once it is idle.
#pragma once

#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>

// The library's functions that the help file's reader and writer, and the search, use.
struct TSqlite {
    decltype(&sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&sqlite3_bind_text) bind_text = nullptr;
    decltype(&sqlite3_close_v2) close_v2 = nullptr;
    decltype(&sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&sqlite3_column_int64) column_int64 = nullptr;
    decltype(&sqlite3_column_text) column_text = nullptr;
    decltype(&sqlite3_column_type) column_type = nullptr;
    decltype(&sqlite3_db_config) db_config = nullptr;
    decltype(&sqlite3_deserialize) deserialize = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_extended_result_codes) extended_result_codes = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_limit) limit = nullptr;
    decltype(&sqlite3_open_v2) open_v2 = nullptr;
    decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&sqlite3_progress_handler) progress_handler = nullptr;
    decltype(&sqlite3_reset) reset = nullptr;
    decltype(&sqlite3_step) step = nullptr;
};

// Loads the library on the first call; its functions, or null where it or one of them
// is missing.
const TSqlite* LoadSqlite();

// The library's functions, once LoadSqlite() has found them: for callers that have
// checked that it did.
const TSqlite& Sql();

// A prepared statement, finalized when it goes. One that could not be prepared is not
// Valid: it binds nothing and its Step is an error.
class TSqlStatement {
  public:
    TSqlStatement(sqlite3* db, const char* sql);
    ~TSqlStatement();
    TSqlStatement(const TSqlStatement&) = delete;
    TSqlStatement& operator=(const TSqlStatement&) = delete;

    bool Valid() const { return statement_ != nullptr; }
    sqlite3_stmt* operator*() const { return statement_; }

    // Binds parameter `index` (from 1); whether it took it.
    bool Bind(int index, std::string_view text);
    bool Bind(int index, sqlite3_int64 value);

    // The next row: SQLITE_ROW, SQLITE_DONE, or an error.
    int Step();

    // The text in `column` of the row, or nothing where the column holds no text.
    std::optional<std::string> Text(int column) const;

  private:
    sqlite3_stmt* statement_ = nullptr;
};

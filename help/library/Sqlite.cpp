/*
 * Loads SQLite at run time, binds the functions the help code calls, and wraps a prepared
 * statement around them. Sql and every TSqlStatement member go through the table LoadSqlite fills,
 * so they belong after LoadSqlite has returned non-null.
 */
#include "Sqlite.h"

#include <QLibrary>
#include <type_traits>

#ifndef ORVENNA_SQLITE_LIBRARY
#define ORVENNA_SQLITE_LIBRARY "libsqlite3.so.0"
#endif

const TSqlite* LoadSqlite() {
    // Runs on the first call only; its answer, null included, is kept, so a failed load is not
    // tried again.
    static const TSqlite* const loaded = []() -> const TSqlite* {
        // Loaded once for the rest of the run, by the system's own name for the library.
        static QLibrary library(QStringLiteral(ORVENNA_SQLITE_LIBRARY));
        // All symbols are resolved at load, so missing dependencies fail here, not at a later
        // call.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            return nullptr;
        }
        static TSqlite api;
        bool complete = true;
        // Casts each address to the member's own type; every name is tried, and one miss makes the
        // whole table null.
        const auto Bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                library.resolve(name));
            complete = complete && function != nullptr;
        };
        Bind(api.bind_int64, "sqlite3_bind_int64");
        Bind(api.bind_text, "sqlite3_bind_text");
        Bind(api.close_v2, "sqlite3_close_v2");
        Bind(api.column_bytes, "sqlite3_column_bytes");
        Bind(api.column_int64, "sqlite3_column_int64");
        Bind(api.column_text, "sqlite3_column_text");
        Bind(api.column_type, "sqlite3_column_type");
        Bind(api.db_config, "sqlite3_db_config");
        Bind(api.deserialize, "sqlite3_deserialize");
        Bind(api.errmsg, "sqlite3_errmsg");
        Bind(api.exec, "sqlite3_exec");
        Bind(api.extended_result_codes, "sqlite3_extended_result_codes");
        Bind(api.finalize, "sqlite3_finalize");
        Bind(api.limit, "sqlite3_limit");
        Bind(api.open_v2, "sqlite3_open_v2");
        Bind(api.prepare_v2, "sqlite3_prepare_v2");
        Bind(api.progress_handler, "sqlite3_progress_handler");
        Bind(api.reset, "sqlite3_reset");
        Bind(api.step, "sqlite3_step");
        return complete ? &api : nullptr;
    }();
    return loaded;
}

const TSqlite& Sql() {
    return *LoadSqlite();
}

TSqlStatement::TSqlStatement(sqlite3* db, const char* sql) {
    if (Sql().prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
        statement_ = nullptr;
    }
}

TSqlStatement::~TSqlStatement() {
    Sql().finalize(statement_);
}

bool TSqlStatement::Bind(int index, std::string_view text) {
    return statement_ != nullptr &&
           Sql().bind_text(statement_, index, text.data(), int(text.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
}

bool TSqlStatement::Bind(int index, sqlite3_int64 value) {
    return statement_ != nullptr && Sql().bind_int64(statement_, index, value) == SQLITE_OK;
}

int TSqlStatement::Step() {
    return statement_ ? Sql().step(statement_) : SQLITE_ERROR;
}

std::optional<std::string> TSqlStatement::Text(int column) const {
    // The type is checked first, since SQLite would convert a number to text; the length is read
    // after the text, so it counts that text's bytes.
    if (Sql().column_type(statement_, column) != SQLITE_TEXT) {
        return std::nullopt;
    }
    const auto* text = Sql().column_text(statement_, column);
    const int bytes = Sql().column_bytes(statement_, column);
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(text), std::size_t(bytes));
}

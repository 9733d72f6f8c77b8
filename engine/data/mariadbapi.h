/*
 * Declares the table of MariaDB client functions that the connection code calls through pointers
 * rather than by linking. One X-macro list, ORV_MY_FUNCTIONS, drives both the Api members here and
 * the names load() resolves, so adding a function takes one line in the list; its pointer type
 * comes from mysql.h's own declaration. Callers run load() first and use api() only after it has
 * returned non-null, since every member starts null.
 */
#pragma once

// MariaDB Connector/C (libmariadb), loaded on the first connection that names a mariadb:// or
// mysql:// URI: a run that reads other sources never loads it.
#include <QString>
#include <mysql.h>

namespace orv::engine::my {

// The functions the MariaDB connection calls.
#define ORV_MY_FUNCTIONS(X)                                                                        \
    X(mysql_close)                                                                                 \
    X(mysql_errno)                                                                                 \
    X(mysql_error)                                                                                 \
    X(mysql_fetch_fields)                                                                          \
    X(mysql_free_result)                                                                           \
    X(mysql_get_socket)                                                                            \
    X(mysql_init)                                                                                  \
    X(mysql_num_fields)                                                                            \
    X(mysql_options)                                                                               \
    X(mysql_query)                                                                                 \
    X(mysql_real_connect)                                                                          \
    X(mysql_stmt_bind_param)                                                                       \
    X(mysql_stmt_bind_result)                                                                      \
    X(mysql_stmt_close)                                                                            \
    X(mysql_stmt_errno)                                                                            \
    X(mysql_stmt_error)                                                                            \
    X(mysql_stmt_execute)                                                                          \
    X(mysql_stmt_fetch)                                                                            \
    X(mysql_stmt_fetch_column)                                                                     \
    X(mysql_stmt_field_count)                                                                      \
    X(mysql_stmt_init)                                                                             \
    X(mysql_stmt_prepare)                                                                          \
    X(mysql_stmt_result_metadata)                                                                  \
    X(mysql_stmt_store_result)                                                                     \
    X(mysql_thread_id)

// Holds one pointer per listed function, named as the function itself, as in api().mysql_init.
struct Api
{
// decltype(&::name) gives each member the exact type of the global declaration in mysql.h, so a
// call through it is checked like a direct call; each member stays null until load resolves it.
#define ORV_MY_MEMBER(name) decltype(&::name) name = nullptr;
    ORV_MY_FUNCTIONS(ORV_MY_MEMBER)
#undef ORV_MY_MEMBER
};

// Loads libmariadb once; nullptr with *error set when it or one of its functions is missing.
const Api *load(QString *error);

// The functions, once load() has succeeded.
const Api &api();

} // namespace orv::engine::my

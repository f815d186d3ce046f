#pragma once

// The seven table layouts and their index; each creation leaves an existing table or index alone.

#include <string_view>

namespace tomewick {

// system.db
inline constexpr std::string_view DDL_SETUP =
    "CREATE TABLE IF NOT EXISTS setup (id Integer PRIMARY KEY AUTOINCREMENT, name Text, value Text)";
inline constexpr std::string_view DDL_WEBSITES =
    "CREATE TABLE IF NOT EXISTS WebSites (id Integer PRIMARY KEY AUTOINCREMENT, sort Integer, name Text, "
    "code Text, textCode Text, url Text, domain Text, note Text)";
inline constexpr std::string_view DDL_SITE_CAPTURE_SETUP =
    "CREATE TABLE IF NOT EXISTS CaptureSetup (id Integer PRIMARY KEY AUTOINCREMENT, site_id Integer, "
    "name Text, value Text)";
inline constexpr std::string_view DDL_LOG =
    "CREATE TABLE IF NOT EXISTS log (id Integer PRIMARY KEY AUTOINCREMENT, task_id Integer, url Text, "
    "name Text, time Text, savepath Text, chapter Integer, capture Integer)";

// task.db
inline constexpr std::string_view DDL_CAPTURE_TASK =
    "CREATE TABLE IF NOT EXISTS CaptureTask (id Integer PRIMARY KEY AUTOINCREMENT, chapter Integer, "
    "capture Integer DEFAULT 0, name Text, url Text, complete Float DEFAULT 0, code Text DEFAULT '', "
    "save Text, saveModel Integer, filename Text DEFAULT '')";
inline constexpr std::string_view DDL_CHAPTERS_LIST =
    "CREATE TABLE IF NOT EXISTS ChaptersList (id Integer PRIMARY KEY AUTOINCREMENT, task_id Integer, "
    "serial Integer, name Text, url Text, complete Integer DEFAULT 0, filename Text, fileSize Integer, "
    "fileHash Integer, markSeq Integer)";
// Loading, counting, resetting and deleting a task's chapters all look them up by task.
inline constexpr std::string_view DDL_CHAPTERS_LIST_INDEX =
    "CREATE INDEX IF NOT EXISTS ChaptersList_task ON ChaptersList (task_id, complete)";
inline constexpr std::string_view DDL_TASK_CAPTURE_SETUP =
    "CREATE TABLE IF NOT EXISTS CaptureSetup (id Integer PRIMARY KEY AUTOINCREMENT, task_id Integer, "
    "type Integer, model Integer, name Text, arrt Text, code Text, value Text, regular Integer)";

}  // namespace tomewick

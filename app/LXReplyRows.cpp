/*
 * Sorts the rows of a list reply into those a screen can read and those it cannot, so one bad row
 * does not cost the whole list. For each row faultOf() goes through the wanted fields, finds each
 * value with valueAt() and tests it with hasKind(); an empty fault text means that the row counts.
 */
#include "app/LXReplyRows.h"

#include <string>
#include <string_view>

#include "foundation/HVKLogger.h"

namespace {

constexpr int kReplyRowsLogLevel = 3;

bool hasKind(const Value& value, LXReplyFieldKind kind) {
  switch (kind) {
    case LXReplyFieldKind::Integer:
      return value.isInt() || value.isUInt();
    case LXReplyFieldKind::Number:
      return value.isNumber();
    case LXReplyFieldKind::Text:
      return value.isString();
  }
  return false;
}

// The words finish the sentence faultOf() builds, such as "id" is not a whole number.
const char* kindName(LXReplyFieldKind kind) {
  switch (kind) {
    case LXReplyFieldKind::Integer:
      return "a whole number";
    case LXReplyFieldKind::Number:
      return "a number";
    case LXReplyFieldKind::Text:
      return "text";
  }
  return "?";
}

// The value at `key` of `row`, through the objects a dotted key names.
const Value* valueAt(const Value& row, std::string_view key) {
  const Value* value = &row;
  for (;;) {
    // For "works.title" the first pass looks up "works" and shortens the key to "title"; the
    // second finds no dot, so substr() takes all that is left. A missing key or a non-object on
    // the way gives a null pointer.
    const size_t dot = key.find('.');
    value = value->isDictionary() ? value->find(key.substr(0, dot)) : nullptr;
    if (!value || dot == std::string_view::npos) return value;
    key.remove_prefix(dot + 1);
  }
}

// What keeps `row` from counting, or empty when it counts.
std::string faultOf(const Value& row, std::span<const LXReplyField> fields) {
  if (!row.isDictionary()) return "not an object";
  // Stops at the first field that fails, so the order of `fields` decides which one the log names.
  for (const LXReplyField& field : fields) {
    const Value* value = valueAt(row, field.key);
    if (!value || value->isNull()) {
      if (field.mayBeAbsent) continue;
      return std::string("no \"") + field.key + "\"";
    }
    if (!hasKind(*value, field.kind)) return std::string("\"") + field.key + "\" is not " + kindName(field.kind);
  }
  return {};
}

}  // namespace

LXReplyRows lx_checkReplyRows(const Value& reply, std::span<const LXReplyField> fields, const char* what) {
  LXReplyRows rows;
  const Value::Array* items = reply.arrayIf();
  if (!items) {
    HVKLogger::sharedLogger()->logWithLevel(kReplyRowsLogLevel, "%s: the reply is not a list; the load failed.", what);
    return rows;
  }
  rows.isList = true;
  rows.sent = items->size();
  bool logged = false;
  for (size_t index = 0; index < items->size(); ++index) {
    const Value& row = (*items)[index];
    std::string fault = faultOf(row, fields);
    if (fault.empty()) {
      rows.readable.push_back(row);
      continue;
    }
    // Later bad rows are dropped without a line, so a long reply of broken rows does not flood the
    // log.
    if (logged) continue;
    logged = true;
    // The index counts from 0: the last of 20 rows is logged as 19 of 20.
    HVKLogger::sharedLogger()->logWithLevel(kReplyRowsLogLevel, "%s %zu of %zu cannot be read (%s).", what, index,
                                            items->size(), fault.c_str());
  }
  // A reply that is no list has already returned, so this means rows were sent and none counts; an
  // empty list is a successful load.
  if (rows.failed())
    HVKLogger::sharedLogger()->logWithLevel(kReplyRowsLogLevel, "%s: none of the %zu rows can be read; the load failed.",
                                            what, rows.sent);
  return rows;
}

#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/foundation/Value.h"

// The kind of value a screen reads from a field of a row.
enum class LXReplyFieldKind {
  Integer,  // a whole number, never its text
  Number,   // any number
  Text,     // a string
};

// A field a list screen needs of every row it shows.
struct LXReplyField {
  const char* key;  // "works.title" is the "title" of the row's "works" object
  LXReplyFieldKind kind;
  // A row without it (or with null) still counts; one with it of another kind does not.
  bool mayBeAbsent = false;
};

// What the rows of a list reply come to for one screen.
struct LXReplyRows {
  bool isList = false;
  size_t sent = 0;        // the rows the reply holds
  Value::Array readable;  // those that count, in the server's order

  // No list, or rows none of which count: the load failed, and an empty
  // screen would pass for an empty account.
  bool failed() const { return !isList || (sent > 0 && readable.empty()); }
  // Every row sent counts: for screens that refuse a page with holes.
  bool whole() const { return isList && readable.size() == sent; }
};

// The one check of every list screen: a row counts when it is an object that
// holds each of `fields` with its kind. The first row that does not is logged
// as "<what> <index> of <count> cannot be read (<why>)"; a reply none of whose
// rows counts is logged as a failed load.
LXReplyRows lx_checkReplyRows(const Value& reply, std::span<const LXReplyField> fields, const char* what);

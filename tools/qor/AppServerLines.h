#pragma once

#include <string>
#include <vector>

// The `qor app` script lines that put faults on the `qor serve` at
// QOR_SERVER while the app runs: `server fail "METHOD PATH" STATUS [JSON] [N]`
// (the first N matching requests, else all, answer STATUS with the JSON),
// `server hold "METHOD PATH" [S]` (they wait S seconds, or until their client
// leaves), `server clear` and `server balance USER` (the credits the server
// keeps for USER, a user id or the name it signs in with). PATH is a prefix, under /api/v2/ unless it
// starts with "/". False when `verb` is not "server"; otherwise `failure`
// says what was wrong, or stays empty.
bool qorAppServerLine(const std::string& verb, const std::vector<std::string>& words, std::string& failure);
// Takes back the faults this app's lines set (those not cleared or used up
// since), so that they never reach a later run against the same server; once
// a line set one, SIGINT and SIGTERM take them back too before they end the app.
void qorAppServerLinesFinish();

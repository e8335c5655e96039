#pragma once

#include <functional>
#include <string>
#include <vector>

// The `qor app` script lines that play the WeChat and Weibo apps:
// `wechat installed|missing`, `wechat-reply CODE`, `wechat-auth CODE`,
// `weibo-authorize TOKEN UID` and `weibo-cancel`, and `pasteboard`, which
// prints what a copy left there (`pasteboard open` opens the address it holds,
// as a friend the link was sent to would). A reply is the link the
// other app would open in ours, handed over through `open`; `wechat-reply`
// first prints the recorded message it answers. False when `verb`
// is none of them; otherwise `failure` says what was wrong, or stays empty.
bool qorAppSocialLine(const std::string& verb, const std::vector<std::string>& words,
                      const std::function<bool(const std::string& url)>& open, std::string& failure);

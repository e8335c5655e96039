#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

// What a web view's pages may see of native code: globals set as JSON and
// objects of native functions the page calls synchronously with string
// arguments. Given only to pages the view's owner trusts, again at every load.
class JSContext {
 public:
  using Function = std::function<std::string(const std::vector<std::string>& arguments)>;

  // window[name] = the value, as JSON.
  void setGlobal(const std::string& name, const Value& value);
  // window[name] = an object whose members call the functions and return their strings.
  void setObject(const std::string& name, std::map<std::string, Function> functions);
  // A script of the page's own language, run after the globals and objects
  // are in place (for objects built in the page, needing no native answer).
  void addScript(const std::string& source);

  // Called after every change, so that a page already shown gets it too.
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

  // The script that installs everything into a page at its start; the
  // functions POST `secret` (which no page script can read) to
  // `bridgeURLPrefix` + "OBJECT/FUNCTION?ARGUMENTS".
  std::string installScript(const std::string& bridgeURLPrefix, const std::string& secret) const;
  // What changed since, for a page already shown: it carries no secret and
  // reuses what the installation at the page's start kept.
  std::string refreshScript() const;
  // Calls a function; nullopt when there is no such object or function.
  std::optional<std::string> call(const std::string& object, const std::string& function,
                                  const std::vector<std::string>& arguments) const;

 private:
  // The globals and the objects' function names, as JSON.
  std::string installation() const;
  std::string pageScripts() const;
  std::map<std::string, Value> globals_;
  std::map<std::string, std::map<std::string, Function>> objects_;
  std::vector<std::string> scripts_;
  std::function<void()> changed_;
};

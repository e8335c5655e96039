#include "platform/web/JSContext.h"

#include "platform/net/NSJSONSerialization.h"

void JSContext::setGlobal(const std::string& name, const Value& value) {
  globals_[name] = value;
  if (changed_) changed_();
}

void JSContext::setObject(const std::string& name, std::map<std::string, Function> functions) {
  objects_[name] = std::move(functions);
  if (changed_) changed_();
}

void JSContext::addScript(const std::string& source) {
  scripts_.push_back(source);
  if (changed_) changed_();
}

std::string JSContext::installScript(const std::string& bridgeURLPrefix) const {
  std::string prefix = NSJSONSerialization::dataWithJSONObject(Value(bridgeURLPrefix)).value_or("\"\"");
  std::string script;
  for (const auto& [name, value] : globals_) {
    std::string key = NSJSONSerialization::dataWithJSONObject(Value(name)).value_or("\"\"");
    script += "window[" + key + "]=" + NSJSONSerialization::dataWithJSONObject(value).value_or("null") + ";";
  }
  for (const auto& [name, functions] : objects_) {
    std::string objectKey = NSJSONSerialization::dataWithJSONObject(Value(name)).value_or("\"\"");
    script += "window[" + objectKey + "]={};";
    for (const auto& [function, body] : functions) {
      std::string functionKey = NSJSONSerialization::dataWithJSONObject(Value(function)).value_or("\"\"");
      // A synchronous request to our own scheme is the one way a page can wait
      // for a native answer.
      script += "window[" + objectKey + "][" + functionKey +
                "]=function(){var a=Array.prototype.map.call(arguments,function(x){return String(x);});"
                "var r=new XMLHttpRequest();r.open('GET'," + prefix + "+encodeURIComponent(" + objectKey +
                ")+'/'+encodeURIComponent(" + functionKey +
                ")+'?'+encodeURIComponent(JSON.stringify(a)),false);r.send();"
                "if(r.status!==200)throw new Error('bridge refused');return r.responseText;};";
    }
  }
  // Each apart, so that one that throws does not keep the next from running.
  for (const auto& source : scripts_) script += "try{" + source + "\n}catch(e){}";
  return script;
}

std::optional<std::string> JSContext::call(const std::string& object, const std::string& function,
                                           const std::vector<std::string>& arguments) const {
  auto found = objects_.find(object);
  if (found == objects_.end()) return std::nullopt;
  auto member = found->second.find(function);
  if (member == found->second.end() || !member->second) return std::nullopt;
  return member->second(arguments);
}

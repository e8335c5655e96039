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

namespace {

std::string jsonText(const Value& value) { return NSJSONSerialization::dataWithJSONObject(value).value_or("null"); }

// The name of the document's installer, a property page script can call
// (it only installs what it could call anyway) but neither read into nor replace.
constexpr const char* kInstallerName = "__qor_bridge_install__";

}  // namespace

std::string JSContext::installation() const {
  Value globals = Value(Value::Dictionary{});
  for (const auto& [name, value] : globals_) globals.set(name, value);
  Value objects = Value(Value::Dictionary{});
  for (const auto& [name, functions] : objects_) {
    Value names = Value::array({});
    for (const auto& [function, body] : functions) names.arrayItems().push_back(Value(function));
    objects.set(name, names);
  }
  return jsonText(Value::dictionary({{"g", globals}, {"o", objects}}));
}

std::string JSContext::pageScripts() const {
  std::string script;
  // Each apart, so that one that throws does not keep the next from running.
  for (const auto& source : scripts_) script += "try{" + source + "\n}catch(e){}";
  return script;
}

std::string JSContext::installScript(const std::string& bridgeURLPrefix, const std::string& secret) const {
  // The document's secret lives only in this closure and travels as the
  // request's body, never in its URL: the page lists the URLs it loaded
  // (resource timing). The request goes through the XMLHttpRequest the
  // document started with, called through functions taken before any page
  // script ran: a function's source shows no secret, and no prototype the
  // page patches sees the call. A synchronous request to our own scheme is
  // the one way a page can wait for a native answer.
  return "(function(){var P=" + jsonText(Value(bridgeURLPrefix)) + ",K=" + jsonText(Value(secret)) +
         ",W=window,X=W.XMLHttpRequest,XP=X.prototype,R=Reflect,ap=R.apply,O=Object,gd=O.getOwnPropertyDescriptor,"
         "dp=O.defineProperty,ks=O.keys,o=XP.open,sd=XP.send,st=gd(XP,'status').get,rt=gd(XP,'responseText').get,"
         "enc=W.encodeURIComponent,js=JSON.stringify,S=String,E=Error;"
         "function call(ob,fn,args){var a=[];for(var i=0;i<args.length;i++)"
         "dp(a,i,{value:S(args[i]),enumerable:true,writable:true,configurable:true});"
         "var r=new X();ap(o,r,['POST',P+enc(ob)+'/'+enc(fn)+'?'+enc(js(a)),false]);ap(sd,r,[K]);"
         "if(ap(st,r,[])!==200)throw new E('bridge refused');return ap(rt,r,[]);}"
         "function member(ob,fn){return function(){return call(ob,fn,arguments);};}"
         "function install(spec){var g=spec.g,os=spec.o,n=ks(g),i,j;for(i=0;i<n.length;i++)W[n[i]]=g[n[i]];"
         "n=ks(os);for(i=0;i<n.length;i++){var obj={},fs=os[n[i]];"
         "for(j=0;j<fs.length;j++)dp(obj,fs[j],{value:member(n[i],fs[j]),enumerable:true});W[n[i]]=obj;}}"
         "dp(W," + jsonText(Value(kInstallerName)) + ",{value:install});install(" + installation() + ");})();" +
         pageScripts();
}

std::string JSContext::refreshScript() const {
  return "(function(){var i=window[" + jsonText(Value(kInstallerName)) + "];if(typeof i==='function')i(" +
         installation() + ");})();" + pageScripts();
}

std::optional<std::string> JSContext::call(const std::string& object, const std::string& function,
                                           const std::vector<std::string>& arguments) const {
  auto found = objects_.find(object);
  if (found == objects_.end()) return std::nullopt;
  auto member = found->second.find(function);
  if (member == found->second.end() || !member->second) return std::nullopt;
  return member->second(arguments);
}

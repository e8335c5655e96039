#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/PumpMain.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/web/WebPageView.h"

// A script's answer in the page: its string, another value's description,
// "<error>" for the page's exception, "<none>" when no answer came in time.
inline std::string evaluateInPage(WebPageView& web, const std::string& script, double capSeconds = 15) {
  std::optional<std::string> out;
  web.evaluateJavaScript(script, [&](const Value& value, const Ref<NSError>& error) {
    out = error ? "<error>" : value.isString() ? value.string() : value.description();
  });
  pumpMainUntil([&] { return out.has_value(); }, capSeconds);
  return out.value_or("<none>");
}

// Waits until the page's text holds `text`.
inline bool waitForPageText(WebPageView& web, const std::string& text, double capSeconds = 15) {
  return pumpMainUntil(
      [&] {
        return evaluateInPage(web, "document.body ? document.body.textContent : ''").find(text) != std::string::npos;
      },
      capSeconds);
}

// A finger's tap on the middle of the first element the selector finds, as
// the user would give it (a click from a script is no user's tap); false
// when there is no such element.
inline bool tapElement(WebPageView& web, const std::string& selector) {
  std::string centre = evaluateInPage(
      web, "(function(){var e=document.querySelector(" + NSJSONSerialization::dataWithJSONObject(Value(selector)).value_or("''") +
               ");if(!e)return '';var r=e.getBoundingClientRect();return (r.left+r.width/2)+','+(r.top+r.height/2);})()");
  size_t comma = centre.find(',');
  if (comma == std::string::npos) return false;
  web.tapAt({std::stod(centre.substr(0, comma)), std::stod(centre.substr(comma + 1))});
  return true;
}

// Waits until the page took the taps sent to it and every navigation they
// started was decided; false when that did not come in time.
inline bool settleTaps(WebPageView& web, double capSeconds = 15) {
  auto answered = std::make_shared<bool>(false);
  web.afterScheduledTasks([answered](bool) { *answered = true; });
  return pumpMainUntil([answered] { return *answered; }, capSeconds) &&
         pumpMainUntil([] { return WebPage::loadingCount() == 0; }, capSeconds);
}

// The user's tap on a link of the page to `url` (a link the test puts at the
// page's top left); false when the page could not be asked. Returns once the
// navigation it started was decided.
inline bool tapLink(WebPageView& web, const std::string& url) {
  evaluateInPage(web,
                 "(function(){var a=document.getElementById('qor-tapped-link')||document.createElement('a');"
                 "a.id='qor-tapped-link';a.textContent='link';a.href=" +
                     NSJSONSerialization::dataWithJSONObject(Value(url)).value_or("''") +
                     ";a.style.cssText='position:fixed;left:0;top:0;width:120px;height:80px;display:block;"
                     "z-index:2147483647';document.documentElement.appendChild(a);return 1;})()");
  return tapElement(web, "#qor-tapped-link") && settleTaps(web);
}

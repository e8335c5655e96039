#pragma once

#include <optional>
#include <string>

#include "app/LXNeighbours.h"
#include "platform/uikit/UIView.h"

// The template manager of the web layer as the about screen asks it, as an
// LXNeighbours class: the web layer registers its own under the class name.
// The default knows no package.
class LXWebTemplatesManagerNeighbour : public NSObject {
 public:
  static constexpr const char* kClassName = "LXWebTemplatesManager";
  static Ref<LXWebTemplatesManagerNeighbour> sharedManager();

  // The version of the package in use; none without one.
  virtual std::optional<std::string> version() const { return std::nullopt; }
  // The file URL of a page of the package; "" without one.
  virtual std::string URLForResource(const std::string& /*name*/, const std::string& /*extension*/) const {
    return {};
  }
};

// A web view that shows a local page, as an LXNeighbours class made by
// `LXNeighbours::make`: the web layer registers a real one. The default
// shows nothing and records the URL it was asked to load.
class LXFileWebView : public UIView {
 public:
  static constexpr const char* kClassName = "LXFileWebView";
  static Ref<LXFileWebView> make();

  virtual void loadFileURL(const std::string& url) { loadedURL_ = url; }
  const std::string& loadedURL() const { return loadedURL_; }
  std::string className() const override { return "LXFileWebView"; }

 private:
  std::string loadedURL_;
};

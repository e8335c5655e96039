#pragma once

#include <cstdio>
#include <string>

// "0x…": an object's address as descriptions show it.
inline std::string zk_addressText(const void* object) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", object);
  return text;
}

// "<ClassName: 0x…>": an object named inside another's description.
inline std::string zk_shortDescription(const std::string& className, const void* object) {
  return "<" + className + ": " + zk_addressText(object) + ">";
}

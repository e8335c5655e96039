#pragma once

// JSON replies for the benchmarks, made in memory.

#include <cstddef>
#include <string>

namespace bench_json {

// A works list as the API answers it, about `bytes` long.
inline std::string worksListJSON(size_t bytes) {
  std::string json = "{\"total\":0,\"works\":[";
  for (int i = 0; json.size() < bytes; ++i) {
    if (i) json += ',';
    json += "{\"id\":" + std::to_string(100000 + i) + ",\"title\":\"The Harbour of Counting, volume " +
            std::to_string(i) + "\",\"authors\":[{\"id\":7,\"name\":\"A. Writer\"}],\"price\":" +
            std::to_string(i % 5000) + ",\"rating\":4.25,\"owned\":" + (i % 3 ? "false" : "true") +
            ",\"tags\":[\"novel\",\"\u4e2d\u6587\"],\"abstract\":\"" + std::string(120, 'a') + "\"}";
  }
  return json + "]}";
}

}  // namespace bench_json

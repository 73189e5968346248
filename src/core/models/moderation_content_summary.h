#pragma once

#include <nlohmann/json.hpp>

namespace velmoro {

// Counts of the submitted content.
class ModerationContentSummary {
public:
  struct Fields {
    int categoryCount = 0;
    int screenCount = 0;
    int localizationCount = 0;
    int documentCount = 0;
    bool hasIcon = false;
  };

  explicit ModerationContentSummary(Fields fields) : f_(fields) {}

  // Counts taken from a submission snapshot object.
  static ModerationContentSummary fromSnapshot(const nlohmann::ordered_json &snapshot);

  int categoryCount() const { return f_.categoryCount; }
  int screenCount() const { return f_.screenCount; }
  int localizationCount() const { return f_.localizationCount; }
  int documentCount() const { return f_.documentCount; }
  bool hasIcon() const { return f_.hasIcon; }

private:
  Fields f_;
};

} // namespace velmoro

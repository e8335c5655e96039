#pragma once

#include <memory>
#include <string>

namespace solver {

// A handle to one unknown. Copies name the same unknown; a default-constructed
// Variable is a new one. Solver::updateVariables() writes solved values here.
class Variable {
 public:
  Variable();
  explicit Variable(std::string name);

  const std::string& name() const { return data_->name; }
  void setName(std::string name) { data_->name = std::move(name); }

  // The value last written by Solver::updateVariables() (0 before that).
  double value() const { return data_->value; }
  void setValue(double value) { data_->value = value; }

  // Stable for the life of the unknown; for lookup only, never for ordering.
  const void* identity() const { return data_.get(); }

 private:
  struct Data {
    std::string name;
    double value = 0;
  };
  std::shared_ptr<Data> data_;
};

}  // namespace solver

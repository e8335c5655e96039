/*
 * Builds named and unnamed handles, each starting with its own Data.
 */
#include "platform/solver/Variable.h"

namespace solver {

Variable::Variable() : data_(std::make_shared<Data>()) {}

Variable::Variable(std::string name) : data_(std::make_shared<Data>()) { data_->name = std::move(name); }

}  // namespace solver

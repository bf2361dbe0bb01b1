#include "model/Comparator.h"

namespace model {
namespace filter {

Comparator::Comparator(const QString& code) : code_(code) {}

Comparator::~Comparator() = default;

}  // namespace filter
}  // namespace model

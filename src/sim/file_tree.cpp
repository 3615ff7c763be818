/*
 * Folds tree outcomes into reply codes: 0 for success, kCannotOpen for a missing path,
 * kOperationFailed for any other refusal.
 */
#include "sim/file_tree.h"

#include "sim/exception_codes.h"

namespace ncferry::sim {

std::uint8_t ExceptionFor(TreeStatus status) {
    switch (status) {
        case TreeStatus::Ok:
            return 0;
        case TreeStatus::NotFound:
            return exception::kCannotOpen;
        default:
            return exception::kOperationFailed;
    }
}

}  // namespace ncferry::sim

/*
 * Reads the business code out of a stored exception by rethrowing it, giving an empty string for
 * null or any other error.
 */
#include "app/core/workbench_business_error.h"

namespace corvane {

QString businessCodeOf(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const BusinessRuleError& business) {
        return business.businessCode();
    } catch (const WorkbenchBusinessFailure& business) {
        return business.code();
    } catch (...) {
    }
    return {};
}

}  // namespace corvane

#include "Exception.h"

#include <new>

Exception CurrentException(std::string_view otherMessage) {
  try {
    throw;
  } catch (const Exception& error) {
    return error;
  } catch (const std::bad_alloc&) {
    return Exception("Out of memory");
  } catch (const std::exception& error) {
    return Exception(error.what());
  } catch (...) {
    return Exception(std::string(otherMessage));
  }
}

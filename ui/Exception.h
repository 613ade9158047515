#pragma once

#include <exception>
#include <string>
#include <string_view>

// The program's error: a message (UTF-8) for the error box.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message = {}) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The exception in flight as an Exception; `otherMessage` words one that is no std::exception.
// Call only inside a catch block.
Exception CurrentException(std::string_view otherMessage = "An unexpected error occurred");

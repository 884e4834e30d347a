// Bounded strings: string[N] of the DOS run-time, a length byte and up to N
// bytes of code page 437 text, held inline (no heap).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rtl {

template <std::size_t N>
class BString {
  static_assert(N >= 1 && N <= 255, "a bounded string holds 1 to 255 characters");

 public:
  static constexpr std::size_t kCapacity = N;

  constexpr BString() = default;
  constexpr BString(std::string_view text) { assign(text); }  // NOLINT: keeps literals natural
  constexpr BString(const char* text) : BString(std::string_view(text)) {}  // NOLINT
  template <std::size_t M>
  constexpr BString(const BString<M>& other) {  // NOLINT: assignment across bounds truncates
    assign(other.view());
  }

  // Keeps the first N characters, as an assignment to string[N] does.
  constexpr void assign(std::string_view text) {
    std::size_t take = 0;
    for (; take < N && take < text.size(); ++take) {
      buf_[take] = static_cast<unsigned char>(text[take]);
    }
    len_ = static_cast<std::uint8_t>(take);
  }

  constexpr std::size_t length() const { return len_; }
  constexpr bool empty() const { return len_ == 0; }
  constexpr bool full() const { return len_ == N; }

  // 0-based access; callers translating 1-based positions say so themselves.
  constexpr unsigned char operator[](std::size_t i) const { return buf_[i]; }
  constexpr unsigned char& operator[](std::size_t i) { return buf_[i]; }
  constexpr unsigned char back() const { return buf_[len_ - 1]; }

  std::string_view view() const {
    return {reinterpret_cast<const char*>(buf_.data()), len_};
  }
  const unsigned char* bytes() const { return buf_.data(); }

  // Appends what fits; returns false when something was cut.
  constexpr bool push_back(unsigned char c) {
    if (len_ == N) return false;
    buf_[len_++] = c;
    return true;
  }
  constexpr bool append(std::string_view text) {
    const std::size_t room = N - len_;
    const std::size_t take = std::min(room, text.size());
    std::copy_n(text.begin(), take, buf_.begin() + len_);
    len_ = static_cast<std::uint8_t>(len_ + take);
    return take == text.size();
  }

  // Removes count characters at pos (0-based); out-of-range parts are ignored.
  constexpr void erase(std::size_t pos, std::size_t count) {
    // len_ never passes N; the bound, said here, lets the compiler see it.
    const std::size_t length = std::min<std::size_t>(len_, N);
    if (pos >= length) return;
    count = std::min(count, length - pos);
    std::copy(buf_.begin() + static_cast<std::ptrdiff_t>(pos + count),
              buf_.begin() + static_cast<std::ptrdiff_t>(length),
              buf_.begin() + static_cast<std::ptrdiff_t>(pos));
    len_ = static_cast<std::uint8_t>(length - count);
  }

  // Inserts text at pos (0-based); whatever would pass N is lost from the end.
  constexpr void insert(std::size_t pos, std::string_view text) {
    if (pos > len_) pos = len_;
    std::array<unsigned char, N> out{};
    std::size_t n = 0;
    auto put = [&](unsigned char c) {
      if (n < N) out[n++] = c;
    };
    for (std::size_t i = 0; i < pos; ++i) put(buf_[i]);
    for (char c : text) put(static_cast<unsigned char>(c));
    for (std::size_t i = pos; i < len_; ++i) put(buf_[i]);
    buf_ = out;
    len_ = static_cast<std::uint8_t>(n);
  }

  constexpr void truncate(std::size_t count) {
    if (count < len_) len_ = static_cast<std::uint8_t>(count);
  }
  constexpr void clear() { len_ = 0; }

  friend bool operator==(const BString& a, const BString& b) { return a.view() == b.view(); }
  friend bool operator==(const BString& a, std::string_view b) { return a.view() == b; }

 private:
  std::uint8_t len_ = 0;
  std::array<unsigned char, N> buf_{};
};

// A plain string of the DOS run-time.
using String = BString<255>;

// Joining texts stops at 255 characters.
template <std::size_t A, std::size_t B>
String operator+(const BString<A>& a, const BString<B>& b) {
  String out(a);
  out.append(b.view());
  return out;
}
template <std::size_t A>
String operator+(const BString<A>& a, std::string_view b) {
  String out(a);
  out.append(b);
  return out;
}
template <std::size_t A>
String operator+(const BString<A>& a, const char* b) {
  return a + std::string_view(b);
}
template <std::size_t B>
String operator+(std::string_view a, const BString<B>& b) {
  String out(a);
  out.append(b.view());
  return out;
}
template <std::size_t B>
String operator+(const char* a, const BString<B>& b) {
  return std::string_view(a) + b;
}

}  // namespace rtl

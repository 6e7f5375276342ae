/*
 * Turns an exception and the causes nested in it into a list of links and a readable report. The
 * report formats the list that exceptionChain returns, and collect fills that list by recursion,
 * asking the describer about each std::exception it meets.
 */
#include "common/utility.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define COMMON_HAS_DEMANGLER 1
#endif

namespace common {

namespace {

QString className(const std::type_info& type) {
  QString name = QString::fromUtf8(type.name());
#ifdef COMMON_HAS_DEMANGLER
  int status = 0;
  // The demangler allocates its result with malloc, so it has to be released with std::free.
  const std::unique_ptr<char, void (*)(void*)> demangled{
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free};
  if (status == 0 && demangled) name = QString::fromUtf8(demangled.get());
#endif
  // std::throw_with_nested throws a library class wrapped around the one the code named.
  const QString nested = QStringLiteral("std::_Nested_exception<");
  // "std::_Nested_exception<std::runtime_error>" loses its 23 leading characters and the final
  // bracket, leaving "std::runtime_error".
  if (name.startsWith(nested) && name.endsWith(QLatin1Char('>')))
    name = name.sliced(nested.size(), name.size() - nested.size() - 1);
  return name;
}

// Recurses into the cause before adding its own link, which puts the innermost cause first.
// Without a nested exception the rethrow does nothing and the recursion ends.
void collect(const std::exception& exception, const ExceptionDescriber& describe,
             std::vector<ExceptionLink>& chain) {
  try {
    std::rethrow_if_nested(exception);
  } catch (const std::exception& cause) {
    collect(cause, describe, chain);
  } catch (...) {
    chain.push_back({QStringLiteral("unknown"), QStringLiteral("A failure of unknown kind"), {}});
  }
  chain.push_back(describe(exception));
}

}  // namespace

ExceptionLink describeException(const std::exception& exception) {
  return {className(typeid(exception)), QString::fromUtf8(exception.what()), {}};
}

std::vector<ExceptionLink> exceptionChain(const std::exception& exception,
                                          const ExceptionDescriber& describe) {
  std::vector<ExceptionLink> chain;
  // An empty describer would throw when called, so the default one takes its place.
  collect(exception, describe ? describe : ExceptionDescriber{describeException}, chain);
  return chain;
}

QString exceptionReport(const std::exception& exception, const ExceptionDescriber& describe) {
  const auto chain = exceptionChain(exception, describe);
  QStringList paragraphs;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const auto& link = chain[i];
    // A chain of three is headed "Cause 1", "Cause 2" and "Failure".
    QString heading = i + 1 == chain.size() ? QStringLiteral("Failure: ")
                                            : QStringLiteral("Cause %1: ").arg(i + 1);
    heading += link.kind;
    if (!link.where.isEmpty()) heading += QStringLiteral(" (at %1)").arg(link.where);
    paragraphs.append(heading + QLatin1Char('\n') + link.message);
  }
  return paragraphs.join(QStringLiteral("\n\n"));
}

}  // namespace common

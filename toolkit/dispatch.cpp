/*
 * Runs handlers behind a catch-all and passes what they throw to one program-wide reporter, or to
 * standard error when none is set.
 */
#include "toolkit/dispatch.h"

#include <cstdio>
#include <utility>

namespace {

// Created at the first call, so it exists whatever the order of static initialisation.
TErrorReporter& Reporter() {
  static TErrorReporter reporter;
  return reporter;
}

void Report(const Exception& error) {
  if (Reporter()) {
    Reporter()(error);
  } else {
    std::fprintf(stderr, "%s\n", error.Message().toLocal8Bit().constData());
  }
}

}  // namespace

void SetErrorReporter(TErrorReporter reporter) { Reporter() = std::move(reporter); }

void Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const Exception& error) {
    Report(error);
  } catch (...) {
    Report(Exception(QString()));
  }
}

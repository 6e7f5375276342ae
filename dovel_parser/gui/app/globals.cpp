/*
 * A function-local static: if construction throws, the next call tries again.
 */
#include "dovel_parser/gui/app/globals.h"

namespace app {

gui::AppModel& model() {
  static gui::AppModel instance;
  return instance;
}

}  // namespace app

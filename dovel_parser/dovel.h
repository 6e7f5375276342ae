// The one header a program using the library includes: the dataset and its operations, reading and
// writing both forms, and the errors that they raise. The library's other headers stand in its
// folders, one per layer from the ground up: base/ (values and their text), document/ (the dataset,
// its layout, the builder), forms/ (the readers and writers of both forms, the one read entry,
// JSON) and tools/ (check, table, compare, picture).
#pragma once

#include "dovel_parser/base/errors.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/forms/error_line.h"
#include "dovel_parser/forms/file_entry.h"
#include "dovel_parser/forms/read_study.h"

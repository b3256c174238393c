#pragma once

namespace genogram::cli {

int runTranslate(int argc, char** argv);
int runNormalize(int argc, char** argv);

}  // namespace genogram::cli

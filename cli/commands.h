/*
 * Declares the subcommands' entry points, which share one form: each takes the program's raw
 * arguments and returns an exit status. Those that parse options can also throw UsageError, so the
 * caller has to catch it.
 */
#pragma once

namespace genogram::cli {

int runTranslate(int argc, char** argv);
int runNormalize(int argc, char** argv);
int runAdd(int argc, char** argv);
int runLink(int argc, char** argv);
int runCouple(int argc, char** argv);
int runFiliation(int argc, char** argv);
int runHalfSiblings(int argc, char** argv);
int runCheck(int argc, char** argv);
int runSeal(int argc, char** argv);
int runOpen(int argc, char** argv);
int runRecords(int argc, char** argv);
int runSvg(int argc, char** argv);
int runPng(int argc, char** argv);
int runSummary(int argc, char** argv);
int runPdf(int argc, char** argv);
int runSpeak(int argc, char** argv);
int runLayout(int argc, char** argv);
int runAnalyse(int argc, char** argv);
int runExample(int argc, char** argv);

}  // namespace genogram::cli

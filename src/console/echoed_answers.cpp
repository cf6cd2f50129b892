/*
 * Holds back from the device what the terminal has already shown of an entered answer. readAnswer
 * arms the count, and the printing that follows uses it up.
 */
#include "console/echoed_answers.h"

namespace qv {

void EchoedAnswerOutput::printCell(const Cell& cell) {
  if (echoPending_ && echoedCells_ > 0) {
    --echoedCells_;
    return;
  }
  device_.printCell(cell);
}

void EchoedAnswerOutput::endRow(const Cell& blank) {
  if (echoPending_) {
    // A wrap inside the answer, or the line end the Enter gave.
    if (echoedCells_ == 0) {
      echoPending_ = false;
    }
    return;
  }
  device_.endRow(blank);
}

void EchoedAnswerOutput::clear(const Cell& blank) {
  echoPending_ = false;
  device_.clear(blank);
}

TypedAnswer EchoedAnswers::readAnswer(const ScreenModel& screen, ScreenOutput& output) {
  TypedAnswer answer = lines_.readAnswer(screen, output);
  if (answer.end == AnswerEnd::entered) {
    output_.answerEchoed(answer.line.size());
  }
  return answer;
}

}  // namespace qv

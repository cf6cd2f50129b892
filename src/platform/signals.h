#pragma once

namespace qv::platform {

// SIGXFSZ is ignored, so that a write past the file size limit fails with EFBIG and is
// reported, instead of ending the process between two bytes of a value.
void ignoreFileSizeSignal();

// Holds back every signal that would end or stop the process, but those its own faults raise,
// until releaseRunEndingSignals: a change of several writes is then never cut in two. A
// signal that came in the meantime acts at the release, through whatever handler is
// installed. The holds are counted: the signals are given back at the release of the last
// holder, so that two holders never release each other; a release without a hold does nothing.
void holdRunEndingSignals();
void releaseRunEndingSignals();

}  // namespace qv::platform

#pragma once

// Inside the platform library only: the modal part of DoModal, shared by dialogs and sheets.
#include <functional>

class CWnd;

// Runs the window modally: through the test's modal-loop handler when one is set (after showing
// the window and calling whenShown), otherwise in the toolkit's modal loop. Returns when the
// window was ended or, with a handler, when the handler returns.
void RunModalLoop(CWnd& window, const std::function<void()>& whenShown);

// Ends what RunModalLoop runs: leaves the toolkit's loop, or hides a window shown without one.
void EndModalLoop(CWnd& window, int result);

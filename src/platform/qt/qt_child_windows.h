// The child windows of window_host.h as Qt widgets inside the game windows.
#pragma once

struct ChildWindowBackend;

const ChildWindowBackend* QtChildWindowBackend();

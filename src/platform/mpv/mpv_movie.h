// Movies through libmpv: one player per movie, every call on the GUI thread.
#pragma once

struct MovieBackend;

const MovieBackend* MpvMovieBackend();

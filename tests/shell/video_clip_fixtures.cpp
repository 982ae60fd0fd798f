// The video tests of this folder write their clips with the engine tests'
// encoder helpers; they are compiled here once more.
#include "../engine/video_fixtures.cpp"

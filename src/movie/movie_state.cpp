#include "movie/movie_state.h"

namespace vistrel {

Movie_State::Movie_State(TimeSource& time_source, Window& window_in)
    : Media_State(time_source, window_in) {
    RSA_init(RSA_Var);
}

}  // namespace vistrel

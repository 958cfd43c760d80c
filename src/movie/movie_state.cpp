/*
 * Rebuilds the key pair from the key setting at construction and on each change through
 * Set_Watermark_Key.
 */
#include "movie/movie_state.h"

namespace vistrel {

Movie_State::Movie_State(TimeSource& time_source, Window& window_in)
    : Media_State(time_source, window_in) {
    RSA_init(RSA_Var, watermark_key);
}

void Set_Watermark_Key(Movie_State& e, const Watermark_Key& key) {
    e.watermark_key = key;
    RSA_init(e.RSA_Var, key);
}

}  // namespace vistrel

// Boost.JSON's implementation, compiled once here where no built Boost library is at hand.
#include <boost/json/src.hpp>

import os
from typing import Any, NamedTuple, Sequence

import numpy as np
import numpy.typing as npt

class Table(NamedTuple):
    frequencies: npt.NDArray[np.float64]
    columns: npt.NDArray[np.float64]
    names: tuple[str, ...]
    def write(self, path: str | os.PathLike[str]) -> None: ...
    def to_pandas(self) -> Any: ...
    def to_xarray(self) -> Any: ...

def from_touchstone(path: str | os.PathLike[str], parameters: str | Sequence[str] = ..., *,
                    part: str | Sequence[str] = ..., unit: str | float = ...) -> Table: ...
def write(path: str | os.PathLike[str], freqs: npt.ArrayLike, columns: Any) -> None: ...

; An empty program: the first instruction fetched is whatever lies past its end.
